/*
 * Builds the default level in an in-memory scene and tests its houses as part of a real match, not
 * one component at a time. The fixture's load() builds the level and runs one frame; only then is
 * there a match manager for startWithRivalsIdle() to release. Two tests then play on at 60 frames
 * a second until a house is taken or the match ends, and two only inspect what was built.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/bot_pilot.h"
#include "app/cli.h"
#include "houses/enemy_capture.h"
#include "houses/player_capture.h"
#include "houses/spawn_for_player.h"
#include "level/level_builder.h"
#include "match/counter.h"
#include "match/game_manager.h"
#include "opponents/ai.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/input/joystick.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_obstacle.h"
#include "platform/physics/collider.h"
#include "platform/render_model/renderers.h"
#include "rules/teams.h"

using namespace throng;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The order of the members matters: the scene is made from the context, so the context has to be
// declared first, and it is then destroyed last.
struct ArenaMatch : ::testing::Test {
    std::unique_ptr<Context> ctx = Context::inMemory(Options{}.seed);
    Scene scene{*ctx};
    LevelData level = loadLevelFile(defaultLevelFile());
    BuiltLevel built;

    // Both are statics that outlive a scene, so they are zeroed before each test lest one match's
    // score reach the next.
    ArenaMatch() {
        GameManager::score = 0;
        GameManager::cAmount = 0;
    }
    // The bot is added inside the level builder, straight after buildLevel, because it needs the
    // finished BuiltLevel. The builder captures this and runs at loadNow, so built is filled only
    // after that call.
    void load(bool bot) {
        scene.setLevel(0, [this, bot](Scene& s) {
            built = buildLevel(s, level);
            if (!bot) return;
            addBotPilot(s, built, level);
        });
        scene.loadNow(0);
        scene.tick(kFrame);
    }
    // Releases the match with the rivals held in Idle: these tests are about the player's
    // crowd, which a larger rival would convert within seconds.
    void startWithRivalsIdle() {
        // Released first and held afterwards, so that nothing GameStart does to the rivals can
        // undo the flags cleared below.
        GameManager::instance->GameStart();
        for (const auto& rival : GameManager::instance->enemyControls) rival->startGame = false;
    }
    // Goes by the colour of the house's own mesh, not by the Captured flags. A checkpoint without
    // a MeshRenderer would crash here; EveryHouseIsBuiltWithAllItsPieces checks that each has one.
    int blueHouses() const {
        int n = 0;
        for (GameObject* h : scene.findWithTag(kCheckPoints))
            if (colorsEqual(h->getComponent<MeshRenderer>()->material().color, kPlayerColor)) ++n;
        return n;
    }
};

// The bot walks the arena for a whole match: its crowd takes houses and grows from them.
TEST_F(ArenaMatch, BotsCrowdCapturesHousesAndGrowsBeforeTheMatchEnds) {
    load(true);
    ASSERT_TRUE(GameManager::instance);
    startWithRivalsIdle();
    const Counter& clock = *GameManager::instance->gameClock;
    const std::size_t startingCrowd = scene.countWithTag(kPlayerTeam);
    ASSERT_GT(startingCrowd, 0u);

    // The results table takes the crowds away: measure on the frames before it shows.
    int blue = 0;
    std::size_t crowd = 0;
    // The counts are taken before each tick, so when a tick brings up the table, they still hold
    // the crowd from just before it. The limit allows ten seconds over the match time: a match of
    // 60 seconds would get 60 * 70 = 4200 frames.
    for (int frame = 0; frame < 60 * (level.matchSeconds + 10) && !clock.pointsTable->activeInHierarchy();
         ++frame) {
        blue = blueHouses();
        crowd = scene.countWithTag(kPlayerTeam);
        scene.tick(kFrame);
    }
    // Tells a finished match from one that merely ran out of frames.
    ASSERT_TRUE(clock.pointsTable->activeInHierarchy()) << "the match did not end";
    EXPECT_GE(blue, 1);
    EXPECT_GT(crowd, startingCrowd);
}

// Every house of the arena is whole: each piece its components reference exists, and its
// footprint is cut out of the navigation mesh.
TEST_F(ArenaMatch, EveryHouseIsBuiltWithAllItsPieces) {
    load(false);
    const auto& checkpoints = scene.findWithTag(kCheckPoints);
    ASSERT_EQ(checkpoints.size(), level.houses.checkpoints.size());
    for (GameObject* h : checkpoints) {
        SCOPED_TRACE(h->name());
        auto* p = h->getComponent<PlayerCapture>();
        auto* e = h->getComponent<EnemyCapture>();
        ASSERT_TRUE(p && e);
        // The two components of a house point at each other and, as checked further down, share
        // one bar, clock and spawn point, so player and opponents act on the same pieces.
        EXPECT_EQ(p->enemyStats.get(), e);
        EXPECT_EQ(e->playerStats.get(), p);
        EXPECT_TRUE(p->bar && p->captureClock && p->cloudEffect && p->spawnPoint && p->selectionGround);
        EXPECT_TRUE(p->house1 && p->house2 && p->mrS1 && p->mrS2 && p->mrS2b && p->mrS3);
        EXPECT_TRUE(p->clockColor && p->hulaColor && p->houseAnim && p->player);
        EXPECT_TRUE(p->houseSingle && p->houseDoubble && p->houseTripple);
        EXPECT_EQ(e->bar.get(), p->bar.get());
        EXPECT_EQ(e->captureClock.get(), p->captureClock.get());
        EXPECT_EQ(e->spawnPoint.get(), p->spawnPoint.get());
        EXPECT_EQ(e->clockColor.get(), p->clockColor.get());
        EXPECT_TRUE(e->greyh && e->greySelection && e->multiA && e->multiB && e->multiC);
        EXPECT_TRUE(e->enemiesR && e->enemiesY && e->enemiesG && e->enemiesB && e->enemiesP);
        EXPECT_NE(h->getComponent<MeshRenderer>(), nullptr);
        EXPECT_NE(h->getComponent<CapsuleCollider>(), nullptr);
        EXPECT_NE(h->getComponent<NavMeshObstacle>(), nullptr);
        EXPECT_EQ(p->houseType() != HouseType::None, true);
    }
    int spawnHouses = 0;
    // Spawn-point houses are found by their component, by walking over all objects, and counted,
    // so a missing one shows up in the total below.
    for (const auto& object : scene.objects()) {
        auto* s = object->getComponent<SpawnForPlayer>();
        if (!s) continue;
        ++spawnHouses;
        SCOPED_TRACE(object->name());
        EXPECT_TRUE(s->bar && s->captureClock && s->cloudEffect && s->spawnPoint && s->selectionGround &&
                    s->house);
        EXPECT_TRUE(s->mrS1 && s->mrS2 && s->mrS2b && s->mrS3 && s->clockColor && s->hulaColor &&
                    s->houseAnim);
        EXPECT_TRUE(s->normalHouse && s->boxHouse && s->multiStoryHouse && s->tower1 && s->followerAi);
        EXPECT_TRUE(s->colliderNav && s->bulidingColliders && s->SpManager);
        EXPECT_TRUE(s->blueHouse && s->blueSelection && s->blueChar && s->enemyChar && s->multiS1 &&
                    s->greyHouse);
        // Has to be a trigger, not a solid body, since the leader captures the house by walking
        // into it.
        auto* volume = object->getComponent<SphereCollider>();
        ASSERT_NE(volume, nullptr);
        EXPECT_TRUE(volume->isTrigger);
    }
    EXPECT_EQ(spawnHouses, static_cast<int>(level.houses.spawnPoints.size()));
    // Each level obstacle and each house of either kind adds exactly one cut: 3 obstacles, 4
    // checkpoints and 2 spawn points would make 9.
    const NavBuildInput& nav = NavMeshWorld::of(scene).input();
    EXPECT_EQ(nav.obstacles.size(),
              level.obstacles.size() + level.houses.checkpoints.size() + level.houses.spawnPoints.size());
}

// The leader's own capsule carries its tag onto a layer that meets the house volumes but not
// its own crowd's members.
TEST_F(ArenaMatch, LeadersBodyMeetsHouseVolumesOnly) {
    load(false);
    GameObject& leader = *built.player;
    ASSERT_NE(leader.getComponent<CapsuleCollider>(), nullptr);
    EXPECT_TRUE(leader.compareTag(kPTeamMaster));
    // Of the three layer pairs only leader and house may meet; crowd members touch neither the
    // leader's body nor the house volumes.
    const PhysicsWorld& physics = PhysicsWorld::of(scene);
    EXPECT_TRUE(physics.layersCollide(leader.layer(), level.houses.layer));
    EXPECT_FALSE(physics.layersCollide(leader.layer(), level.playerLayer));
    EXPECT_FALSE(physics.layersCollide(level.houses.layer, level.playerLayer));
}

// Walking the leader into a spawn-point house captures it and brings members.
TEST_F(ArenaMatch, LeaderWalkingIntoASpawnHouseCapturesIt) {
    load(false);
    startWithRivalsIdle();
    ASSERT_FALSE(level.houses.spawnPoints.empty());
    const Vec3 house = level.houses.spawnPoints[0].position;
    const Vec3 start = built.player->transform().position();
    // The stick is set once and held, so the leader walks a straight line from its start; the way
    // to the first spawn house has to be clear in the level.
    const Vec3 to = glm::normalize(house - start);
    built.stick->setAxes(to.x, to.z);
    const std::size_t before = scene.countWithTag(kPlayerTeam);
    SpawnForPlayer* target = nullptr;
    // Takes the first SpawnForPlayer in scene order as the house of spawnPoints[0], which relies
    // on the builder making them in the level's order.
    for (const auto& object : scene.objects())
        if (auto* s = object->getComponent<SpawnForPlayer>(); s && !target) target = s;
    ASSERT_NE(target, nullptr);
    // Pure opaque blue marks the house as the player's. The walk and the capture together get at
    // most 900 frames, 15 seconds.
    for (int frame = 0; frame < 60 * 15 && !(target->currentColor == Color32{0, 0, 255, 255}); ++frame)
        scene.tick(kFrame);
    EXPECT_EQ(target->currentColor, (Color32{0, 0, 255, 255}));
    EXPECT_GE(scene.countWithTag(kPlayerTeam), before + 2);
}

} // namespace
