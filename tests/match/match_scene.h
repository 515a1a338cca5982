#pragma once
// One small level for the match-flow tests: a match manager with five opponents and their
// start spots, the player, the start and in-match screens, the clock, the results table, the
// level event reporter and a delayed-trigger tool. Rebuilt on every load of build index 0.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "match/counter.h"
#include "match/delay_trigger_events.h"
#include "match/fb_intergration.h"
#include "match/game_manager.h"
#include "opponents/ai.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/services/recorders.h"
#include "player/joystick_player_example.h"
#include "player/player_behaviour.h"
#include "rules/teams.h"

namespace throng::test {

struct MatchScene : ::testing::Test {
    static constexpr float kFrame = 1.0f / 60.0f;
    static constexpr std::array<const char*, 5> kLeaders{kAiRed, kAiYellow, kAiGreen, kAiBlack, kAiPink};
    static constexpr std::array<const char*, 5> kTags{kRedTeam, kYellowTeam, kGreenTeam, kBlackTeam,
                                                      kPinkTeam};

    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};

    // Level content, read by the builder at each load.
    int rPos = 0;
    int clockStart = 50;
    int spotCount = 5;
    int opponentCount = 5;
    bool withReporter = true;
    // The clock on its display object, as the arena has it: hidden, so not counting, until the
    // start control shows it.
    bool clockOnDisplay = false;

    // What the last build made.
    Ref<GameManager> manager;
    std::vector<Ref<GameObject>> opponents;
    std::vector<Ref<GameObject>> spots;
    Ref<GameObject> player, inGameUi, startingUi, counterClock, pointsTable, inGameScore;
    Ref<Canvas> orderSet;
    Ref<Counter> clock;
    Ref<Text> clockText;
    Ref<FB_Intergration> reporter; // the one this build made, kept or not
    Ref<DelayTriggerEvents> delays;

    static Vec3 opponentHome(int i) { return {0.0f, 0.0f, 100.0f + 10.0f * i}; }
    static Vec3 spotPosition(int i) { return {10.0f * (i + 1), 0.0f, -5.0f}; }
    static Quat opponentFacing() { return glm::angleAxis(0.7f, Vec3(0, 1, 0)); }

    MatchScene() {
        scene.setLevel(0, [this](Scene& s) { build(s); });
    }

    RecordingAnalytics& analytics() { return static_cast<RecordingAnalytics&>(*ctx->analytics); }
    RecordingSocial& social() { return static_cast<RecordingSocial&>(*ctx->social); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) scene.tick(kFrame);
    }
    // Loads the level and runs its first frame.
    void startLevel() {
        scene.loadNow(0);
        frames(1);
    }
    // Ticks until `seconds` after the first frame (which is frame 1).
    void runToSecond(double seconds) {
        const auto target = 1 + static_cast<std::uint64_t>(seconds * 60.0 + 0.5);
        while (scene.time().frameCount < target) scene.tick(kFrame);
    }

    static GameObject& inactive(GameObject& go) {
        go.setActive(false);
        return go;
    }

    void build(Scene& s) {
        auto& gm = s.createObject("GameManager").addComponent<GameManager>();
        manager = &gm;
        gm.rPos = rPos;

        opponents.clear();
        for (int i = 0; i < opponentCount; ++i) {
            GameObject& go = s.createObject(kLeaders[static_cast<std::size_t>(i)]);
            go.setTag(kTags[static_cast<std::size_t>(i)]);
            go.transform().setPosition(opponentHome(i));
            go.transform().setRotation(opponentFacing());
            gm.enemyControls.emplace_back(&go.addComponent<Ai>());
            opponents.emplace_back(&go);
        }
        spots.clear();
        for (int i = 0; i < spotCount; ++i) {
            GameObject& go = s.createObject("Spot" + std::to_string(i));
            go.transform().setPosition(spotPosition(i));
            go.transform().setRotation(glm::angleAxis(2.0f, Vec3(0, 1, 0)));
            gm.randomPos.emplace_back(&go);
            spots.emplace_back(&go);
        }

        GameObject& leader = s.createObject(kOurPlayer);
        leader.setTag(kPTeamMaster);
        player = &leader;
        auto& joystick = leader.addComponent<JoystickPlayerExample>();
        joystick.setEnabled(false); // no steering before the start control
        gm.playerControl = &joystick;
        auto& crowd = leader.addComponent<PlayerBehaviour>();
        crowd.followerAI = false;
        gm.playerAiControl = &crowd;

        inGameUi = gm.inGameUi = &inactive(s.createObject("InGameUi"));
        startingUi = gm.StartingUi = &s.createObject("StartingUi");
        counterClock = gm.counterClock = &inactive(s.createObject("CounterClock"));
        orderSet = gm.orderSet = &s.createObject("OrderSet").addComponent<Canvas>();
        pointsTable = &inactive(s.createObject("PointsTable"));
        inGameScore = &s.createObject("InGameScore");

        auto& text = counterClock->addComponent<Text>();
        text.text = "--";
        clockText = &text;
        auto& counter =
            (clockOnDisplay ? *counterClock.get() : s.createObject("Clock")).addComponent<Counter>();
        counter._myTime = clockStart;
        counter.countTime = &text;
        counter.pointsTable = pointsTable;
        counter.inGameScore = inGameScore;
        counter.player = player;
        clock = gm.gameClock = &counter;

        reporter = nullptr;
        if (withReporter) reporter = &s.createObject("FB").addComponent<FB_Intergration>();
        delays = &s.createObject("Delays").addComponent<DelayTriggerEvents>();
    }
};

} // namespace throng::test
