#include "match/match_scene.h"

namespace throng::test {
namespace {

TEST_F(MatchScene, UninitialisedSdkIsAskedAtCreationAndAtEnableAndActivatesWhenDone) {
    social().completeAtOnce = false;
    scene.loadNow(0);
    EXPECT_EQ(social().initRequests, 2);
    EXPECT_EQ(social().activations, 0);
    social().completeInit();
    EXPECT_EQ(social().activations, 1);

    // Once initialised, disable and enable activate directly.
    reporter->setEnabled(false);
    reporter->setEnabled(true);
    EXPECT_EQ(social().initRequests, 2);
    EXPECT_EQ(social().activations, 2);
}

TEST_F(MatchScene, ReporterInAReloadedSceneRemovesItselfAndTheFirstStays) {
    startLevel();
    FB_Intergration* first = FB_Intergration::instance();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first, reporter.get());
    const int activations = social().activations; // initialised at once: creation and enable

    // The load runs at the end of this frame; the level's own reporter is made and removed
    // within it.
    scene.loadScene(0);
    frames(1);
    EXPECT_FALSE(reporter);
    EXPECT_EQ(social().activations, activations + 2); // its creation and enable still ran
    EXPECT_EQ(FB_Intergration::instance(), first);

    // The kept reporter serves the new match.
    frames(1);
    GameManager::instance->LevelEnd();
    EXPECT_EQ(social().events.back().name, "fb_mobile_level_achieved2");
}

} // namespace
} // namespace throng::test
