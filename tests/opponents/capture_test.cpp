/*
 * Drives red's Capture state one Process call at a time against a single house and checks what the
 * house and the state hold after each. The first step starts the house's clock; later steps read
 * the bar, which the tests set by hand instead of waiting for it, or leave when the target comes
 * into sight. Finishing, giving up and being seen after the threshold each leave different things
 * restored. Several tests then run the scene on, to show whether the house's own capture still
 * completes.
 */
#include <gtest/gtest.h>

#include "houses/house_owner.h"
#include "opponents/capture.h"
#include "opponents/opponent_fixture.h"
#include "rules/teams.h"

using namespace throng;
using namespace throng::test;

namespace {

// The red rival at (100, 0, 0) next to a house at (110, 0, 0), its target a yellow rival out
// of sight.
struct CaptureFixture : OpponentFixture {
    Ai* red = nullptr;
    Ai* yellow = nullptr;
    GameObject* target = nullptr;
    EnemyCapture* theirs = nullptr;
    PlayerCapture* players = nullptr;

    void SetUp() override {
        withPlayer();
        red = &rival(kRed, {100, 0, 0});
        yellow = &rival(kYellow, {100, 0, 180});
        target = &house({110, 0, 0});
        theirs = target->getComponent<EnemyCapture>();
        players = target->getComponent<PlayerCapture>();
        run();
        // Crowds are set only after the first frame, which spawns each rival's starting crowd on
        // top of whatever is there. The leader counts, so 8 means seven members.
        crowdOf(*red, 8);
        crowdOf(*yellow, 6);
        run();
        // The house draws its own storey count on its first frame, so a fixed one has to come
        // later.
        storeys(*target, 1);
        // A state takes its first target when it is made, so this must precede every newState
        // call.
        aim(*red, yellow->gameObject());
    }
    std::size_t reds() const { return scene.countWithTag(kRedTeam); }
    // The house's clock colours are expected at full alpha whatever alpha the rival's colour
    // carries. The argument is a copy, so myColor keeps its own.
    static Color opaque(Color32 c) {
        c.a = 255;
        return c.toColor();
    }
};

TEST_F(CaptureFixture, SetUpStartsTheHouseClockInOurColourOnce) {
    auto capture = red->newState<Capture>();
    // Both values are set off their starting state so that the first step can be seen to reset
    // them.
    theirs->Captured = true;
    barOf(*target).current = 40;
    EXPECT_EQ(step(*capture), nullptr);
    EXPECT_EQ(capture->currentCheckPoint.get(), target);
    EXPECT_EQ(capture->limit, 1);
    EXPECT_FALSE(theirs->Captured);
    EXPECT_TRUE(theirs->start);
    EXPECT_EQ(barOf(*target).current, 0);
    EXPECT_EQ(theirs->clockColor->color, opaque(red->myColor));
    EXPECT_EQ(theirs->hulaColor->color, opaque(red->myColor));
    EXPECT_EQ(red->myState, Ai::CurrentState::Capturing);
    // A second start would put the bar back to 0, and 50 is too low to trigger the take-over, so
    // an unchanged 50 shows that the clock was started once.
    barOf(*target).current = 50;
    step(*capture);
    EXPECT_EQ(barOf(*target).current, 50); // not begun again
}

TEST_F(CaptureFixture, Past98TheTakeOverFollowsOneFrameLater) {
    auto capture = red->newState<Capture>();
    step(*capture);
    // The threshold is strict: 98 changes nothing, 99 sets captured. That step only raises the
    // flag; paint, textures and the new member come with the next one.
    barOf(*target).current = 98;
    EXPECT_EQ(step(*capture), nullptr);
    EXPECT_FALSE(capture->captured);
    barOf(*target).current = 99;
    EXPECT_EQ(step(*capture), nullptr);
    EXPECT_TRUE(capture->captured);
    EXPECT_FALSE(colorsEqual(colourOf(*target), red->myColor.toColor())); // not yet

    const std::size_t before = reds();
    std::unique_ptr<States> next = step(*capture);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->names, States::STATE::IDLE);
    EXPECT_TRUE(colorsEqual(colourOf(*target), red->myColor.toColor()));
    EXPECT_EQ(theirs->tagOfChar, kRedTeam);
    EXPECT_EQ(theirs->enemyChartex, red->myTexture);
    EXPECT_EQ(theirs->teamColor, opaque(red->myColor));
    EXPECT_EQ(players->selectionGround->material().mainTexture, red->SelectdGround);
    EXPECT_FALSE(red->followerAI);
    EXPECT_EQ(capture->limit, 0);
    EXPECT_EQ(reds(), before + 1);
    EXPECT_NEAR(distance(newestMember().transform().position(), players->spawnPoint->transform().position()),
                0.0f, 0.05f); // snapped onto the mesh
    // Nothing is put back: the capture was finished, not abandoned.
    EXPECT_EQ(theirs->clockColor->color, opaque(red->myColor));
}

TEST_F(CaptureFixture, EachHouseTypeTakesItsTexturesRateAndMembers) {
    const struct {
        int storeys;
        float timer;
        std::size_t members;
    } cases[] = {{1, 7.0f, 1u}, {2, 10.0f, 1u}, {3, 10.0f, 2u}};
    for (const auto& c : cases) {
        storeys(*target, c.storeys);
        // The pass before left the house in red's colour, and a house in that colour is not
        // chosen, so the next state would go straight back to idle.
        colourOf(*target) = Color{};
        auto capture = red->newState<Capture>();
        step(*capture);
        barOf(*target).current = 100;
        step(*capture);
        // Counted after the step that sets captured, because the members arrive in the following
        // one. Starting from 8, the three passes end at 9, 10 and 12.
        const std::size_t before = reds();
        ASSERT_NE(step(*capture), nullptr);
        EXPECT_EQ(theirs->timer, c.timer) << c.storeys;
        EXPECT_EQ(reds(), before + c.members) << c.storeys;
        if (c.storeys == 1) {
            EXPECT_EQ(players->house1->material().mainTexture, red->houseTexture);
        } else if (c.storeys == 2) {
            EXPECT_EQ(players->house2->material().mainTexture, red->houseTexture);
        } else {
            EXPECT_EQ(players->mrS1->material().mainTexture, red->multiS1);
            EXPECT_EQ(players->mrS2->material().mainTexture, red->multiS2);
            EXPECT_EQ(players->mrS2b->material().mainTexture, red->multiS2);
            EXPECT_EQ(players->mrS3->material().mainTexture, red->multiS3);
        }
    }
}

TEST_F(CaptureFixture, AnAbandonedNeutralHouseKeepsTransparentClocksAndStaysNobodys) {
    auto capture = red->newState<Capture>();
    step(*capture);
    barOf(*target).current = 60;
    crowdOf(*yellow, 9);
    run();
    // Brings yellow from 180 units away to 20, which is within sight.
    yellow->transform().setPosition({120, 0, 0});
    std::unique_ptr<States> next = step(*capture);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->names, States::STATE::RUNAWAY);
    // Giving up fills the bar from 60 to 100, so a full bar alone does not mean a finished
    // capture; start and Captured tell the two apart.
    EXPECT_EQ(barOf(*target).current, 100);
    EXPECT_EQ(barOf(*target).hcurrent, 100);
    // The capture stops there: nothing completes later, and nobody owns the house.
    EXPECT_FALSE(theirs->start);
    EXPECT_FALSE(theirs->Captured);
    EXPECT_EQ(theirs->clockColor->color, (Color{0, 0, 0, 0}));
    EXPECT_EQ(theirs->hulaColor->color, (Color{0, 0, 0, 0}));
    EXPECT_FALSE(players->enemyTakeOver);
    EXPECT_EQ(capture->limit, 0);
    runSeconds(3.0f);
    EXPECT_FALSE(theirs->Captured);
    EXPECT_EQ(houseOwner(*target), "");
}

TEST_F(CaptureFixture, APlayersHouseGetsItsClockColourBackWhenAbandoned) {
    players->Captured = true;
    // The first step saves this colour in previousColor before painting the clock red's. The exit
    // puts it back on both the clock and the hula.
    theirs->clockColor->color = kPlayerColor;
    auto capture = red->newState<Capture>();
    step(*capture);
    EXPECT_TRUE(players->enemyTakeOver);
    EXPECT_EQ(capture->previousColor, kPlayerColor);
    red->transform().setPosition({30, 0, 0}); // the player's leader, smaller, comes into sight
    // The state was made with yellow as its target, so the pursuit also shows that a running
    // capture follows a change of the controller's target.
    aim(*red, *leader);
    std::unique_ptr<States> next = step(*capture);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->names, States::STATE::PURSUE);
    EXPECT_EQ(theirs->clockColor->color, kPlayerColor);
    EXPECT_EQ(theirs->hulaColor->color, kPlayerColor);
    EXPECT_FALSE(players->enemyTakeOver);
    // The house stays the player's: the given-up capture never completes.
    runSeconds(5.0f);
    EXPECT_TRUE(players->Captured);
    EXPECT_FALSE(theirs->Captured);
    EXPECT_EQ(houseOwner(*target), kPlayerTeam);
}

// A rival owned the house: a second rival's given-up capture leaves it the first rival's, and
// its production goes on.
TEST_F(CaptureFixture, AnAbandonedCaptureOfARivalsHouseLeavesItTheirs) {
    theirs->Captured = true;
    theirs->tagOfChar = kYellowTeam;
    auto capture = red->newState<Capture>();
    step(*capture);
    EXPECT_FALSE(theirs->Captured); // production paused while red captures
    // The owner does not lapse with the flag: the house still counts as yellow's while Captured is
    // false.
    EXPECT_EQ(houseOwner(*target), kYellowTeam);
    yellow->transform().setPosition({120, 0, 0});
    ASSERT_NE(step(*capture), nullptr);
    // The exit returns the flag to what it was before the capture: true here, false for the
    // neutral house.
    EXPECT_TRUE(theirs->Captured);
    runSeconds(5.0f);
    EXPECT_EQ(theirs->tagOfChar, kYellowTeam);
    EXPECT_EQ(theirs->completedCaptures, 0);
}

// Against a rival, size makes no difference here: red flees from 6 as it does from 9 with its own
// crowd at 8. Only the player's smaller crowd is pursued in these tests.
TEST_F(CaptureFixture, ASmallerRivalInSightIsFledFrom) {
    auto capture = red->newState<Capture>();
    step(*capture);
    yellow->transform().setPosition({120, 0, 0}); // crowd 6 against our 8
    std::unique_ptr<States> next = step(*capture);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->names, States::STATE::RUNAWAY);
}

TEST_F(CaptureFixture, SeenOnTheFrameOf99TheTakeOverIsLeftUndone) {
    auto capture = red->newState<Capture>();
    step(*capture);
    // Two things meet in one step: the bar passes the threshold, which sets captured, and yellow
    // is in sight, which ends the state. The step that would paint the house therefore never runs.
    barOf(*target).current = 99;
    yellow->transform().setPosition({120, 0, 0});
    std::unique_ptr<States> next = step(*capture);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(capture->captured);
    // Captured already: the exit restores nothing and the house is not painted ours.
    EXPECT_EQ(theirs->clockColor->color, opaque(red->myColor));
    EXPECT_FALSE(colorsEqual(colourOf(*target), red->myColor.toColor()));
    // The house's capture still completes, and gives the house to us, not to nobody.
    runSeconds(2.0f);
    EXPECT_TRUE(theirs->Captured);
    EXPECT_EQ(theirs->tagOfChar, kRedTeam);
    EXPECT_EQ(houseOwner(*target), kRedTeam);
}

TEST_F(CaptureFixture, EveryHouseOursAlreadyMeansBackToIdleAtOnce) {
    // Paint alone rules the house out, with tagOfChar left untouched. As it is the only house, the
    // state has nothing to choose and enters and exits within one step.
    colourOf(*target) = red->myColor.toColor();
    auto capture = red->newState<Capture>();
    std::unique_ptr<States> next = step(*capture); // its exit must not reach for a house
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->names, States::STATE::IDLE);
    EXPECT_EQ(capture->loadingBar.get(), nullptr);
    EXPECT_FALSE(theirs->start);
}

} // namespace
