/*
 * Times the delayed trigger by counting frames: at the scene's 60 frames a second, a delay of one
 * second is 60 ticks. Each TriggerEvents call starts a run of its own, which waits and then goes
 * through `actions`. The tests call it between ticks, step the scene and look at what has fired.
 */
#include <string>
#include <vector>

#include "match/match_scene.h"

namespace throng::test {
namespace {

struct Fired {
    std::string what;
    std::uint64_t frame;
    bool operator==(const Fired&) const = default;
};

TEST_F(MatchScene, OverlappingDelaysEachRunTheActionsInListOrder) {
    startLevel();
    std::vector<Fired> fired;
    delays->actions = {[&] {
                           fired.push_back({"a", scene.time().frameCount});
                       },
                       [&] {
                           fired.push_back({"b", scene.time().frameCount});
                       }};
    const auto f0 = scene.time().frameCount;
    delays->TriggerEvents(2.0f);
    delays->TriggerEvents(1.0f);
    frames(3 * 60);
    // The one-second run finishes first although it was asked for second; `a` precedes `b` within
    // each run.
    EXPECT_EQ(fired, (std::vector<Fired>{{"a", f0 + 60}, {"b", f0 + 60}, {"a", f0 + 120}, {"b", f0 + 120}}));
}

TEST_F(MatchScene, ZeroDelayRunsOnALaterFrameNeverInsideTheCall) {
    startLevel();
    int runs = 0;
    delays->actions = {[&] { ++runs; }};
    delays->TriggerEvents(0.0f);
    EXPECT_EQ(runs, 0);
    frames(1);
    EXPECT_EQ(runs, 1);
    frames(3);
    EXPECT_EQ(runs, 1);
}

TEST_F(MatchScene, WithoutActionsTheRunWaitsAndEnds) {
    startLevel();
    const auto before = scene.sequences().running();
    delays->TriggerEvents(0.5f);
    EXPECT_EQ(scene.sequences().running(), before + 1);
    frames(60);
    EXPECT_EQ(scene.sequences().running(), before);
}

TEST_F(MatchScene, DeactivationBeforeTheDelayCancelsTheRun) {
    startLevel();
    int runs = 0;
    delays->actions = {[&] { ++runs; }};
    delays->TriggerEvents(1.0f);
    frames(30);
    delays->gameObject().setActive(false);
    frames(60);
    // Coming back does not resume the run: 120 frames are more than the 30 that were left of its
    // delay.
    delays->gameObject().setActive(true);
    frames(120);
    EXPECT_EQ(runs, 0);
}

TEST_F(MatchScene, AnActionMayRewriteTheListWhileItRuns) {
    startLevel();
    std::vector<std::string> fired;
    delays->actions = {[&] {
                           fired.push_back("first");
                           // The list is emptied while its own first action is executing, and
                           // `second` must still fire, so a run cannot walk the live list.
                           delays->actions.clear();
                       },
                       [&] { fired.push_back("second"); }};
    delays->TriggerEvents(0.0f);
    frames(1);
    EXPECT_EQ(fired, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(delays->actions.empty());
}

} // namespace
} // namespace throng::test
