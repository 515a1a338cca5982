#include <gtest/gtest.h>

#include "crowd/follower.h"
#include "level/level_builder.h"
#include "match/game_manager.h"
#include "match/teams.h"
#include "opponents/ai.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/input/joystick.h"
#include "platform/nav/nav_agent.h"
#include "player/player_behaviour.h"

using namespace throng;

namespace {

// The shipped arena, played for real: the starting crowd forms up around the leader and
// follows it when the stick moves.
TEST(Arena, StartingCrowdFollowsTheLeaderToItsSlots) {
    GameManager::score = 0;
    GameManager::cAmount = 0;
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    const LevelData level = loadLevelFile(defaultLevelFile());
    BuiltLevel built;
    scene.setLevel(0, [&](Scene& s) { built = buildLevel(s, level); });
    scene.loadNow(0);
    scene.tick(1.0f / 60.0f);
    ASSERT_TRUE(GameManager::instance);
    GameManager::instance->GameStart();
    // The rivals stay in Idle: this test is about the player's crowd, which a larger rival
    // would convert within seconds.
    for (const auto& rival : GameManager::instance->enemyControls) rival->startGame = false;

    built.stick->setAxes(1.0f, 0.0f);
    for (int i = 0; i < 60 * 4; ++i) scene.tick(1.0f / 60.0f);
    built.stick->release();
    for (int i = 0; i < 60 * 3; ++i) scene.tick(1.0f / 60.0f);

    const auto& members = scene.findWithTag(kPlayerTeam);
    ASSERT_EQ(members.size(), 7u);
    EXPECT_GT(built.player->transform().position().x, level.playerPosition.x + 20.0f);
    for (GameObject* m : members) {
        const Follower& f = *m->getComponent<Follower>();
        ASSERT_TRUE(f.target);
        // Small crowds stop a few units short of their slots: within the stopping distance.
        const float stopAt = m->getComponent<NavMeshAgent>()->stoppingDistance;
        EXPECT_EQ(stopAt, 3.0f); // a crowd of 7
        EXPECT_LT(distance(m->transform().position(), f.target->position()), stopAt + 0.25f);
        EXPECT_FALSE(f.involnerable); // it has been near its leader
    }
}

} // namespace
