/*
 * Drives a scene into calls it refuses, then checks the outcome and the exact wording of the
 * report. Tests that carry on after the misuse create a MisuseCatcher once the set-up is done, and
 * take() gives the messages in the order they arose. The debug-only death test has no catcher, so
 * the process stops instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "support/misuse_catcher.h"

using namespace throng;
using test_support::MisuseCatcher;

namespace {

struct Waiter : Component {
    int steps = 0;
    Sequence run() {
        ++steps;
        co_await wait(0.1f);
        ++steps;
    }
};

struct MisuseFixture : ::testing::Test {
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
};

using Reports = std::vector<std::string>;

// Each misuse is refused as before and says what was refused.
TEST_F(MisuseFixture, AParentingCycleIsRefusedWithItsNames) {
    GameObject& root = scene.createObject("Root");
    GameObject& child = scene.createObject("Child", &root.transform());
    scene.birth();
    MisuseCatcher catcher;
    // Child already sits under Root, so this would close a loop of two; the next call is the
    // shortest loop, an object under itself.
    root.transform().setParent(&child.transform());
    root.transform().setParent(&root.transform());
    EXPECT_EQ(root.transform().parent(), nullptr);
    EXPECT_EQ(child.transform().parent(), &root.transform());
    EXPECT_EQ(
        catcher.take(),
        (Reports{"setParent refused: Root cannot go under Child, which is itself or one of its children",
                 "setParent refused: Root cannot go under Root, which is itself or one of its children"}));
}

TEST_F(MisuseFixture, ASequenceOnAnInactiveObjectDoesNotRunAndSaysSo) {
    GameObject& go = scene.createObject("Sleeper");
    Waiter& w = go.addComponent<Waiter>();
    scene.birth();
    go.setActive(false);
    MisuseCatcher catcher;
    EXPECT_FALSE(w.startSequence(w.run()));
    // Zero, not one: calling run() only makes the sequence, and its body waits for startSequence
    // to begin it.
    EXPECT_EQ(w.steps, 0);
    EXPECT_EQ(scene.sequences().running(), 0u);
    EXPECT_EQ(catcher.take(),
              Reports{"startSequence on Sleeper, which is inactive: the sequence does not run"});
}

TEST_F(MisuseFixture, FollowingAnEmptyOrDeadRefSaysWhichAndAskingDoesNot) {
    GameObject& go = scene.createObject("Doomed");
    Ref<GameObject> dead(&go);
    Ref<GameObject> empty;
    scene.birth();
    scene.destroy(go);
    // destroy() takes effect at the end of a frame, so without this tick the Ref would still be
    // alive.
    scene.tick(1.0f / 60.0f);
    MisuseCatcher catcher;
    EXPECT_FALSE(dead);
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_TRUE(catcher.take().empty());
    // Called by name to get the pointer alone; writing dead->member would go on to dereference
    // null.
    EXPECT_EQ(dead.operator->(), nullptr);
    EXPECT_EQ(empty.operator->(), nullptr);
    EXPECT_EQ(catcher.take(),
              (Reports{"a Ref was followed after its object was destroyed", "an empty Ref was followed"}));
}

#ifndef NDEBUG
// Without a catcher a debug build stops at the misuse, with the message on stderr.
TEST_F(MisuseFixture, ADebugBuildStopsAtTheMisuse) {
    GameObject& root = scene.createObject("Root");
    scene.birth();
    // The statement runs in a child process, so the test itself survives. The text is a pattern
    // that needs to match only part of stderr.
    EXPECT_DEATH(root.transform().setParent(&root.transform()),
                 "engine misuse: setParent refused: Root cannot go under Root");
}
#endif

} // namespace
