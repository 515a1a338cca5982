/*
 * Runs the clock widget in frames of 1/60 s and checks its two rings and its timed fill. Each
 * frame shows current and hcurrent as shares of maximum, while StartLoading begins a sequence that
 * adds one point to current every 0.25 s, or 15 frames. The sequence ends when current equals 100,
 * after 100 steps, or at StopLoading.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "hud/radial_bar.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"

using namespace throng;

namespace {

struct RadialBarFixture : ::testing::Test {
    static constexpr float kFrame = 1.0f / 60.0f;
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    RadialBar* bar = nullptr;
    Image* fill = nullptr;
    Image* hula = nullptr;

    void SetUp() override {
        GameObject& clock = scene.createObject("Clock");
        bar = &clock.addComponent<RadialBar>();
        fill = &scene.createObject("Fill", &clock.transform()).addComponent<Image>();
        hula = &scene.createObject("HulaFill", &clock.transform()).addComponent<Image>();
        bar->fill = fill;
        bar->hulaFill = hula;
        // The bar has its images before its first frame, and that frame is over before a test
        // starts counting.
        scene.birth();
        scene.tick(kFrame);
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) scene.tick(kFrame);
    }
};

} // namespace

TEST_F(RadialBarFixture, RingsShowTheirValueOverMaximumClampedToFull) {
    struct Case {
        int value;
        float shown;
    };
    for (const Case& c : {Case{50, 0.5f}, Case{130, 1.0f}, Case{-5, 0.0f}, Case{100, 1.0f}, Case{0, 0.0f}}) {
        bar->current = c.value;
        // The second ring gets the complement, so swapped rings would fail: 130 fills the first
        // and leaves -30, clamped to empty, for the second.
        bar->hcurrent = 100 - c.value;
        run(1);
        EXPECT_FLOAT_EQ(fill->fillAmount(), c.shown) << c.value;
        EXPECT_FLOAT_EQ(hula->fillAmount(), std::clamp((100 - c.value) / 100.0f, 0.0f, 1.0f)) << c.value;
    }
    bar->maximum = 200;
    bar->current = 50;
    run(1);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.25f);
}

TEST_F(RadialBarFixture, LoadingFromNinetyStopsAtOneHundredAfterTwoAndAHalfSeconds) {
    bar->current = 90;
    bar->StartLoading();
    // Ten points take 150 frames; after 149 only nine have been added.
    run(149);
    EXPECT_EQ(bar->current, 99);
    run(1); // 150 frames = 2.5 s
    EXPECT_EQ(bar->current, 100);
    EXPECT_EQ(scene.sequences().running(), 0u);
    run(60);
    EXPECT_EQ(bar->current, 100);
}

TEST_F(RadialBarFixture, LoadingPastOneHundredRunsAllHundredSteps) {
    bar->current = 120; // never equals 100 on the way, so only the step limit ends it
    bar->StartLoading();
    // 100 steps of 15 frames take 120 to 220.
    run(100 * 15);
    EXPECT_EQ(bar->current, 220);
    EXPECT_EQ(scene.sequences().running(), 0u);
    run(60);
    EXPECT_EQ(bar->current, 220);
}

TEST_F(RadialBarFixture, LoadingFromTheTopOfTheRangeStaysThere) {
    // One step reaches INT_MAX; the later steps must hold the value there, since adding to it
    // would overflow.
    bar->current = INT_MAX - 1;
    bar->StartLoading();
    run(100 * 15);
    EXPECT_EQ(bar->current, INT_MAX);
    EXPECT_EQ(scene.sequences().running(), 0u);
}

TEST_F(RadialBarFixture, StopLoadingFreezesTheValue) {
    bar->StartLoading();
    // Two steps of 15 frames, starting from 0.
    run(30);
    EXPECT_EQ(bar->current, 2);
    bar->StopLoading();
    run(120);
    EXPECT_EQ(bar->current, 2);
    EXPECT_EQ(scene.sequences().running(), 0u);
}

TEST_F(RadialBarFixture, StopLoadingEndsEveryFillStartedTwice) {
    bar->StartLoading();
    bar->StartLoading(); // two fills, each one point per 0.25 s
    // Each fill adds two points in 30 frames, and a single StopLoading has to end both.
    run(30);
    EXPECT_EQ(bar->current, 4);
    bar->StopLoading();
    run(120);
    EXPECT_EQ(bar->current, 4);
    EXPECT_EQ(scene.sequences().running(), 0u);
}

TEST_F(RadialBarFixture, StopLoadingWithNothingRunningDoesNothing) {
    bar->current = 40;
    bar->StopLoading();
    run(30);
    EXPECT_EQ(bar->current, 40);
    // A finished fill leaves nothing to stop either; a new one still starts normally.
    bar->current = 99;
    bar->StartLoading();
    // One step reaches 100 and ends the fill, so the two stops below find none running.
    run(15);
    EXPECT_EQ(bar->current, 100);
    bar->StopLoading();
    bar->StopLoading();
    bar->current = 10;
    // The earlier stops must not cancel this new fill.
    bar->StartLoading();
    run(15);
    EXPECT_EQ(bar->current, 11);
}
