/*
 * Drives time-based HUD components one frame at a time and checks on which frame they show, hide
 * or swap something. The fixture holds an in-memory context and a scene on top of it. A test
 * creates objects, adds a component, sets its fields, and calls scene.birth() before it ticks.
 * Each tick advances 1/60 s, so delays can be checked as frame counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "hud/timed_widgets.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/store/store.h"
#include "rules/teams.h"

using namespace throng;

namespace {

struct TimedWidgets : ::testing::Test {
    static constexpr float kFrame = 1.0f / 60.0f;
    // Declared before scene, which is built from it: members are initialised in this order and
    // destroyed in reverse, so the context outlives the scene.
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};

    GameObject& object(const std::string& name, bool active = true) {
        GameObject& go = scene.createObject(name);
        go.setActive(active);
        return go;
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) scene.tick(kFrame);
    }
    // Adding 0.5 before the cast rounds to the nearest frame: 1.9 s gives 114.5, cut to 114.
    void runSeconds(double s) { run(static_cast<int>(s * 60.0 + 0.5)); }
};

} // namespace

TEST_F(TimedWidgets, CashAnimationShowsNotesOneByOneAndCountsEachInPlayerCash) {
    GameObject& row = object("Notes");
    auto& cash = row.addComponent<CashAnimation>();
    cash.delay = 0.5f;
    for (int i = 0; i < 3; ++i) cash._notes.emplace_back(&object("Note" + std::to_string(i), false));
    scene.birth();
    EXPECT_EQ(cash.PlayerCash(), 100); // a fresh install

    std::vector<std::uint64_t> shownAt;
    for (int frame = 0; frame < 200; ++frame) {
        scene.tick(kFrame);
        const std::size_t shown = static_cast<std::size_t>(cash.curIndex);
        // Records at most one note a frame, so two notes appearing together would leave a gap of
        // one frame and fail the spacing check below.
        if (shown > shownAt.size()) shownAt.push_back(scene.time().frameCount);
        for (std::size_t i = 0; i < 3; ++i) ASSERT_EQ(cash._notes[i]->activeSelf(), i < shown) << frame;
    }
    ASSERT_EQ(shownAt.size(), 3u);
    // Each a little more than half a second after the one before.
    for (std::size_t i = 1; i < shownAt.size(); ++i) {
        // A delay of 0.5 s is 30 frames; the accepted gap is 31 to 33.
        EXPECT_GE(shownAt[i] - shownAt[i - 1], 31u);
        EXPECT_LE(shownAt[i] - shownAt[i - 1], 33u);
    }
    EXPECT_EQ(cash.PlayerCash(), 103);
    EXPECT_EQ(readStored(ctx->store, kPlayerCash), 103);
}

TEST_F(TimedWidgets, CashAnimationWithoutNotesDoesNothing) {
    object("Empty").addComponent<CashAnimation>();
    scene.birth();
    run(120);
    // Even writing back the unchanged default would create the key, so this also rules out a
    // needless store.
    EXPECT_FALSE(ctx->store.hasKey(kPlayerCash.key));
}

TEST_F(TimedWidgets, CoinAnimationLoopsItsSevenFramesATimerApart) {
    GameObject& coin = object("Coin");
    auto& spin = coin.addComponent<coinAnimationController>();
    spin.imageToChange = &coin.addComponent<Image>();
    spin.timer = 0.1f;
    for (int i = 0; i < 7; ++i) spin.coinsImage.push_back(makeTexture("Coin" + std::to_string(i)));
    scene.birth();

    std::vector<std::pair<std::uint64_t, std::string>> changes;
    Sprite last;
    for (int frame = 0; frame < 60; ++frame) {
        scene.tick(kFrame);
        // Only a change of sprite is recorded, with its frame, so the gaps between entries tell
        // how long a picture stayed.
        if (spin.imageToChange->sprite != last) {
            last = spin.imageToChange->sprite;
            changes.emplace_back(scene.time().frameCount, last->name);
        }
    }
    ASSERT_GE(changes.size(), 8u);
    const std::vector<std::string> names{"Coin0", "Coin1", "Coin2", "Coin3",
                                         "Coin4", "Coin5", "Coin6", "Coin0"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(changes[i].second, names[i]) << i;
        if (i > 0) {
            EXPECT_EQ(changes[i].first - changes[i - 1].first, 6u) << i; // 0.1 s at 60 frames a second
        }
    }
}

TEST_F(TimedWidgets, KillMessageHidesItselfAfterItsTimerAndShowsItsTarget) {
    GameObject& next = object("Next", false);
    GameObject& message = object("Message", false);
    auto& hide = message.addComponent<killMessageOnOff>();
    hide.timer = 2.0f;
    hide.target = &next;
    scene.birth();
    // The ten hidden frames must not count towards the delay: together with the 114 that follow
    // they make 124, past the 120 of the 2 s timer, and the message would already be gone.
    run(10);
    message.setActive(true);
    runSeconds(1.9);
    EXPECT_TRUE(message.activeSelf());
    EXPECT_FALSE(next.activeSelf());
    runSeconds(0.2);
    EXPECT_FALSE(message.activeSelf());
    EXPECT_TRUE(next.activeSelf());

    // Each showing starts its own delay; without a target it only hides.
    hide.target = nullptr;
    // The first round left this object shown, so it has to be hidden again for the last check to
    // mean anything.
    next.setActive(false);
    message.setActive(true);
    runSeconds(2.1);
    EXPECT_FALSE(message.activeSelf());
    EXPECT_FALSE(next.activeSelf());
}

TEST_F(TimedWidgets, AutoDeactiveHidesOnceAfterItsFirstFrameAndOnceMoreOnItsReturn) {
    GameObject& hint = object("Hint");
    hint.addComponent<AutoDeactive>().timer = 1.0f;
    scene.birth();
    runSeconds(0.9);
    EXPECT_TRUE(hint.activeSelf());
    runSeconds(0.2);
    EXPECT_FALSE(hint.activeSelf());

    hint.setActive(true); // the pending hide catches it on its first frame back
    run(1);
    EXPECT_FALSE(hint.activeSelf());
    hint.setActive(true); // later showings stay
    // Three times the timer, so a hide started again by this showing would be caught.
    runSeconds(3.0);
    EXPECT_TRUE(hint.activeSelf());
}
