#include <gtest/gtest.h>

#include "crowd/follower.h"
#include "level/level_builder.h"
#include "match/counter.h"
#include "match/game_manager.h"
#include "opponents/ai.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/input/joystick.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/physics_world.h"
#include "player/player_behaviour.h"
#include "rules/teams.h"

using namespace throng;

namespace {

// The shipped arena, played for real: the starting crowd forms up around the leader and
// follows it when the stick moves.
TEST(Arena, StartingCrowdFollowsTheLeaderToItsSlots) {
    GameManager::score = 0;
    GameManager::cAmount = 0;
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    LevelData level = loadLevelFile(defaultLevelFile());
    // Without houses: the arena's nearest ones stand within the starting crowd's reach, and a
    // crowd that grows from them stops at other distances.
    level.houses.checkpoints.clear();
    level.houses.spawnPoints.clear();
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

// The level names the crowd detail; a choice in the player's profile replaces it.
TEST(Arena, CrowdDetailComesFromTheLevelUnlessTheProfileChoseOne) {
    for (const int chosen : {0, 5}) {
        SCOPED_TRACE(chosen);
        GameManager::score = 0;
        GameManager::cAmount = 0;
        auto ctx = Context::inMemory();
        if (chosen) ctx->store.setInt("CrowdDetail", chosen);
        Scene scene(*ctx);
        LevelData level = loadLevelFile(defaultLevelFile());
        level.crowdDetail = 3;
        BuiltLevel built;
        scene.setLevel(0, [&](Scene& s) { built = buildLevel(s, level); });
        scene.loadNow(0);
        scene.tick(1.0f / 60.0f);
        const auto& behaviour = *built.player->getComponent<PlayerBehaviour>();
        const int detail = chosen ? chosen : 3;
        EXPECT_EQ(behaviour.crowdDetail, detail);
        ASSERT_EQ(behaviour.totalCrowd.size(), 7u);
        for (std::size_t i = 0; i < 7; ++i)
            EXPECT_EQ(behaviour.totalCrowd[i]->getComponent<Follower>()->myColor->lowDetail, int(i) > detail)
                << i;
    }
}

// Each load starts from the rules of the level it loads, not from what the last level set.
TEST(Arena, EveryLoadStartsFromTheLevelsOwnRules) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    LevelData first = loadLevelFile(defaultLevelFile());
    first.layerRules = {{8, 9, false}, {8, 8, false}};
    first.mapMin = {-20, 0, -20};
    first.mapMax = {20, 0, 20};
    LevelData second = loadLevelFile(defaultLevelFile());
    second.layerRules = {{8, 10, false}};
    scene.setLevel(0, [&](Scene& s) { buildLevel(s, first); });
    scene.setLevel(1, [&](Scene& s) { buildLevel(s, second); });
    scene.setLevel(2, [](Scene& s) { s.createObject("Empty"); }); // sets no rules at all

    scene.loadNow(0);
    scene.tick(1.0f / 60.0f);
    PhysicsWorld& physics = *scene.system<PhysicsWorld>();
    EXPECT_FALSE(physics.layersCollide(8, 9));
    EXPECT_FALSE(physics.layersCollide(8, 8));

    scene.loadScene(1);
    scene.tick(1.0f / 60.0f);
    ASSERT_EQ(scene.system<PhysicsWorld>(), &physics); // one world across loads
    EXPECT_TRUE(physics.layersCollide(8, 9));
    EXPECT_TRUE(physics.layersCollide(8, 8));
    EXPECT_FALSE(physics.layersCollide(8, 10));
    EXPECT_EQ(physics.mapMax(), second.mapMax);
    EXPECT_EQ(scene.system<NavMeshWorld>()->input().groundMax, second.mapMax);

    scene.loadScene(2);
    scene.tick(1.0f / 60.0f);
    EXPECT_TRUE(physics.layersCollide(8, 10));
    EXPECT_FALSE(physics.hasMapBounds());
    EXPECT_FALSE(scene.system<NavMeshWorld>()->built()); // no mesh left over from the arena
}

// The shipped arena with a stored starting crowd, up to the start control's release.
struct ArenaMatch {
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    LevelData level = loadLevelFile(defaultLevelFile());
    Counter* clock = nullptr;

    void releaseWith(int playerAmount) {
        GameManager::score = 0;
        GameManager::cAmount = 0;
        ctx->store.setInt("PlayerAmount", playerAmount);
        scene.setLevel(0, [&](Scene& s) { buildLevel(s, level); });
        scene.loadNow(0);
        scene.tick(1.0f / 60.0f); // first frame: the starting crowd is spawned
        ASSERT_TRUE(GameManager::instance);
        clock = GameManager::instance->gameClock.get();
        ASSERT_NE(clock, nullptr);
        GameManager::instance->GameStart();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) scene.tick(1.0f / 60.0f);
    }
    bool ended() const {
        return scene.find(level_objects::kPointsTable) != nullptr && scene.find(kOurPlayer) == nullptr &&
               scene.find(level_objects::kLeaderboard) == nullptr;
    }
};

// A crowd of 5 or fewer ends the match, also when it is that small from the start: the end
// comes at the clock's first tick after the release, with the end actions.
TEST(Arena, MatchReleasedWithACrowdOfFiveOrFewerEndsAtTheFirstTick) {
    for (int amount : {3, 5, 1, -4}) {
        SCOPED_TRACE("PlayerAmount " + std::to_string(amount));
        ArenaMatch m;
        m.releaseWith(amount);
        EXPECT_LE(m.scene.countWithTag(kPlayerTeam), 5u);
        m.frames(59); // the clock starts counting on the frame after the release
        EXPECT_FALSE(m.ended());
        m.frames(2);
        EXPECT_TRUE(m.ended());
        EXPECT_EQ(m.clock->_myTime, -1);
        EXPECT_EQ(m.ctx->log.count("True"), 1u);
    }
}

TEST(Arena, MatchReleasedWithSixGoesOn) {
    ArenaMatch m;
    m.releaseWith(6);
    // The rivals stay in Idle, so no conversion brings the crowd down to 5.
    for (const auto& rival : GameManager::instance->enemyControls) rival->startGame = false;
    m.frames(3 * 60);
    EXPECT_FALSE(m.ended());
    EXPECT_TRUE(m.clock->counting());
    EXPECT_EQ(m.clock->_myTime, m.level.matchSeconds - 2);
}

// A level whose clock starts on 0 keeps the clock's rule: no countdown, so no end through it,
// whatever the crowd.
TEST(Arena, ClockStartingOnZeroNeverEndsTheMatch) {
    ArenaMatch m;
    m.level.matchSeconds = 0;
    m.releaseWith(3);
    m.frames(3 * 60);
    EXPECT_FALSE(m.ended());
    EXPECT_FALSE(m.clock->counting());
    EXPECT_EQ(m.clock->_myTime, 0);
}

// The shipped arena pairs every opponent leader's name with its team's tag, as the houses expect,
// and gives it the colour the level file holds.
TEST(Arena, OpponentLeadersCarryTheirTeamsTagAndColour) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    const LevelData level = loadLevelFile(defaultLevelFile());
    scene.setLevel(0, [&](Scene& s) { buildLevel(s, level); });
    scene.loadNow(0);
    struct Case {
        const char* leader;
        const char* tag;
        Color32 color;
    };
    const Case cases[] = {
        {kAiRed, kRedTeam, {255, 0, 0, 255}},     {kAiYellow, kYellowTeam, {255, 235, 4, 255}},
        {kAiGreen, kGreenTeam, {0, 255, 0, 255}}, {kAiBlack, kBlackTeam, {0, 0, 0, 255}},
        {kAiPink, kPinkTeam, {255, 0, 178, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leader);
        GameObject* leader = scene.find(c.leader);
        ASSERT_NE(leader, nullptr);
        const Ai* ai = leader->getComponent<Ai>();
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(ai->teamTag, c.tag);
        EXPECT_EQ(leader->tag(), c.tag); // counted in its own crowd
        EXPECT_EQ(ai->myColor, c.color);
        const TeamInfo* team = teamByTag(ai->teamTag);
        ASSERT_NE(team, nullptr);
        EXPECT_EQ(team->leaderName, leader->name());
    }
}

} // namespace
