// The bot's choices on a small version of the arena: two houses on one line through the
// player's start, and the pink rival standing where the test puts it, held in Idle.
#include <gtest/gtest.h>

#include "app/bot_pilot.h"
#include "app/pilot.h"
#include "houses/enemy_capture.h"
#include "houses/player_capture.h"
#include "level/level_builder.h"
#include "match/counter.h"
#include "match/game_manager.h"
#include "opponents/ai.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/input/joystick.h"
#include "platform/render_model/renderers.h"
#include "player/joystick_player_example.h"
#include "rules/teams.h"

using namespace throng;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct BotMatch : ::testing::Test {
    std::unique_ptr<Context> ctx = Context::inMemory(7);
    Scene scene{*ctx};
    LevelData level = loadLevelFile(defaultLevelFile());
    BuiltLevel built;

    BotMatch() {
        GameManager::score = 0;
        GameManager::cAmount = 0;
        level.houses.checkpoints = {{.position = {25, 0, 0}}, {.position = {-35, 0, 0}}};
        level.houses.spawnPoints.clear();
    }
    // Loads the level with the pink rival at `pink`; the bot presses start on its first frame.
    void load(Vec3 pink) {
        level.opponents[4].position = pink;
        scene.setLevel(0, [this](Scene& s) {
            built = buildLevel(s, level);
            auto& pilot = s.createObject("Pilot").addComponent<Pilot>();
            pilot.stick = built.stick;
            pilot.results = built.pointsTable;
            addBotPilot(s, built, level).pilot = &pilot;
        });
        scene.loadNow(0);
        scene.tick(kFrame);
    }
    // The rivals stand still; the pink one keeps the crowd the test gives it.
    void holdRivals(int pinkCrowd) {
        for (const auto& rival : GameManager::instance->enemyControls) rival->startGame = false;
        Ai& pink = *GameManager::instance->enemyControls[4];
        pink.ISAddToCrowd = true; // its own count would overwrite the crowd set here
        pink.crowd = pinkCrowd;
    }
    void runSeconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 60.0 + 0.5); ++i) scene.tick(kFrame);
    }
};

TEST_F(BotMatch, PressesStartOnItsFirstFrame) {
    load({0, 0, 60});
    ASSERT_TRUE(GameManager::instance);
    EXPECT_TRUE(GameManager::instance->playerControl->enabled());
    EXPECT_TRUE(GameManager::instance->enemyControls[0]->startGame);
}

TEST_F(BotMatch, HeadsForTheNearestHouseThePlayerDoesNotOwn) {
    load({0, 0, 60});
    holdRivals(5);
    runSeconds(0.5);
    EXPECT_GT(built.stick->horizontal(), 0.9f);
    EXPECT_GT(built.player->transform().position().x, 1.0f);
}

// Whose the nearer house is comes from its capture state, not its colour: a blue house a rival's
// capture took is there to take back; one of ours a fleeing rival painted is still ours.
TEST_F(BotMatch, JudgesTheNearerHouseByWhoCapturedItNotByItsColour) {
    struct Case {
        const char* name;
        bool playersAfterAll;
        Color paint;
        float heading; // the stick's sign: towards the nearer house (+) or the farther one (-)
    };
    for (const Case& c : {Case{"blue but a rival's", false, kPlayerColor, 1.0f},
                          Case{"ours but painted pink", true, Color32{255, 0, 178, 255}.toColor(), -1.0f}}) {
        SCOPED_TRACE(c.name);
        load({0, 0, 60});
        holdRivals(5);
        GameObject* nearer = nullptr;
        for (GameObject* h : scene.findWithTag(kCheckPoints))
            if (h->transform().position().x > 0.0f) nearer = h;
        ASSERT_NE(nearer, nullptr);
        nearer->getComponent<MeshRenderer>()->material().color = c.paint;
        nearer->getComponent<PlayerCapture>()->Captured = c.playersAfterAll;
        if (!c.playersAfterAll) nearer->getComponent<EnemyCapture>()->tagOfChar = kRedTeam;
        runSeconds(0.5);
        EXPECT_GT(built.stick->horizontal() * c.heading, 0.9f);
    }
}

TEST_F(BotMatch, RunsFromARivalInSightWithACrowdAtLeastItsOwn) {
    struct Case {
        const char* what;
        Vec3 pink;
        int crowd;
        bool flees;
    };
    const Case cases[] = {
        {"larger, in sight", {15, 0, 0}, 30, true},
        {"as large, in sight", {15, 0, 0}, 7, true},
        {"smaller, in sight", {15, 0, 0}, 6, false},
        {"larger, out of sight", {0, 0, 60}, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.pink);
        holdRivals(c.crowd);
        runSeconds(0.3);
        if (c.flees)
            EXPECT_LT(built.stick->horizontal(), -0.9f); // away from the rival, towards -x
        else
            EXPECT_GT(built.stick->horizontal(), 0.9f); // on to the house at +x
    }
}

TEST_F(BotMatch, CollectsAtTheResultsAndTheNextMatchLoads) {
    load({0, 0, 60});
    holdRivals(5);
    runSeconds(0.2); // the clock starts counting on the frame after the release
    const std::uint64_t loads = scene.loadCount();
    GameManager::instance->gameClock->_myTime = 0;
    for (int frame = 0; frame < 60 * 30 && scene.loadCount() == loads; ++frame) scene.tick(kFrame);
    EXPECT_EQ(scene.loadCount(), loads + 1);
}

} // namespace
