#include <gtest/gtest.h>

#include "house_fixture.h"
#include "platform/anim/animator.h"

using namespace throng;
using namespace throng::test;

namespace {

constexpr Color kRed{1, 0, 0, 1};

struct EnemyCaptureTest : HouseFixture {
    // Steps from BeginCapturingProcess until the opponent owns the house.
    int opponentCaptureSteps() {
        ec->BeginCapturingProcess();
        return stepsUntil([&] { return ec->Captured; });
    }
    // Red owns the house, as the opponents' capturing state leaves it at a take-over.
    void ownedByRed() {
        ec->Captured = true;
        ec->tagOfChar = kRedTeam;
        ec->enemyChartex = redBody;
        ec->teamColor = kRed;
        ec->timer = 10.0f;
        house->getComponent<MeshRenderer>()->material().color = kRed;
    }
};

// Two advances per physics step; the first of a capture still runs at the rate from before.
TEST_F(EnemyCaptureTest, NeutralOneStoreyCaptureTakesTwentyFiveStepsOnlyWhenTheRateIsAlreadyFull) {
    struct Case {
        float rateBefore;
        int steps;
    };
    for (const Case& c : {Case{100.0f, 25}, Case{50.0f, 26}, Case{7.0f, 26}, Case{0.0f, 26}}) {
        SCOPED_TRACE(c.rateBefore);
        makeHouse(HouseType::OneStorey);
        ec->timer = c.rateBefore;
        EXPECT_EQ(opponentCaptureSteps(), c.steps);
        house->setActive(false);
    }
}

TEST_F(EnemyCaptureTest, CompletionTakesTheHouseFromThePlayer) {
    makeHouse(HouseType::TwoStoreys);
    pc->Captured = true;
    pc->iAmTaking = true;
    pc->enemyTakeOver = true;
    ec->teamColor = kRed;
    ec->BeginCapturingProcess();
    EXPECT_TRUE(pc->captureClock->activeSelf());
    EXPECT_EQ(bar->current, 0);
    // The owned row, 25 per second twice per step, after a first half-step at the starting 50.
    EXPECT_EQ(stepsUntil([&] { return ec->Captured; }), 99);
    EXPECT_FALSE(pc->Captured);
    EXPECT_FALSE(pc->iAmTaking);
    EXPECT_FALSE(pc->enemyTakeOver);
    EXPECT_FALSE(ec->start);
    EXPECT_EQ(bar->current, 100);
    EXPECT_TRUE(pc->houseAnim->isTriggerSet(kCapturedTrigger));
    EXPECT_TRUE(pc->cloudEffect->activeSelf());
    EXPECT_EQ(pc->clockColor->color, kRed);
    EXPECT_EQ(pc->hulaColor->color, kRed);
    EXPECT_FLOAT_EQ(ec->ct, 0.6f);
}

// Whatever an earlier owner's production left on the clock, a capture takes as long as one on a
// fresh house at the same rate: a late clock does not time it out at once, nor does a full
// progress complete it in one step.
TEST_F(EnemyCaptureTest, ACaptureStartsFromZeroWhateverTheHouseLeft) {
    struct Case {
        HouseType type;
        float clock, ct, timer;
    };
    for (const Case& c :
         {Case{HouseType::TwoStoreys, 7.0f, 70.0f, 10.0f}, Case{HouseType::OneStorey, 0.5f, 99.6f, 100.0f},
          Case{HouseType::ThreeStoreys, 2.9f, 98.0f, 10.0f}}) {
        SCOPED_TRACE(c.ct);
        makeHouse(c.type);
        ec->timer = c.timer;
        const int fresh = opponentCaptureSteps();
        house->setActive(false);

        makeHouse(c.type);
        ec->clock = c.clock;
        ec->ct = c.ct;
        ec->timer = c.timer;
        ec->BeginCapturingProcess();
        step();
        EXPECT_LE(bar->current, 5);
        EXPECT_FALSE(ec->Captured);
        EXPECT_EQ(stepsUntil([&] { return ec->Captured; }) + 1, fresh);
        house->setActive(false);
    }
}

// Given up by its capturer, a capture stops where it is: the house stays with whoever owned it,
// and an opponent owner's production goes on.
TEST_F(EnemyCaptureTest, AnAbandonedCaptureStopsAndCompletesNothing) {
    enum class Owner { Nobody, Player, Red };
    scene.createObject(kAiYellow); // the capturer, in play
    for (Owner owner : {Owner::Nobody, Owner::Player, Owner::Red}) {
        SCOPED_TRACE(static_cast<int>(owner));
        makeHouse(HouseType::TwoStoreys);
        if (owner == Owner::Player) pc->Captured = true;
        if (owner == Owner::Red) ownedByRed();
        ec->BeginCapturingProcess(kYellowTeam);
        ec->Captured = false; // as the capturing state leaves it at its start
        pc->enemyTakeOver = owner == Owner::Player;
        step(20);
        ASSERT_TRUE(ec->start);
        ASSERT_FALSE(ec->Captured);

        ec->AbandonCapturingProcess();
        EXPECT_FALSE(ec->start);
        EXPECT_FALSE(pc->enemyTakeOver);
        stepSeconds(6.0f);
        EXPECT_EQ(pc->Captured, owner == Owner::Player);
        EXPECT_EQ(ec->Captured, owner == Owner::Red);
        EXPECT_EQ(ec->tagOfChar, owner == Owner::Red ? kRedTeam : "");
        EXPECT_EQ(ec->completedCaptures, 0);
        EXPECT_FALSE(pc->houseAnim->isTriggerSet(kCapturedTrigger));
        house->setActive(false);
    }
}

// The house is the capturer's from the step its capture completes, whoever owned it before.
TEST_F(EnemyCaptureTest, ACompletedCaptureBelongsToItsCapturer) {
    makeHouse(HouseType::OneStorey);
    pc->Captured = true;
    ec->BeginCapturingProcess(kRedTeam);
    stepsUntil([&] { return ec->Captured; });
    EXPECT_EQ(ec->tagOfChar, kRedTeam);
    EXPECT_TRUE(ec->capturer.empty());
    EXPECT_EQ(ec->completedCaptures, 1);
    EXPECT_FALSE(pc->Captured);
}

// A capturer out of play can't finish its capture: eliminated, its capture stops.
TEST_F(EnemyCaptureTest, ACaptureWhoseCapturerLeavesPlayStops) {
    makeHouse(HouseType::OneStorey);
    pc->Captured = true;
    ec->BeginCapturingProcess(kRedTeam);
    step(5);
    red->setActive(false);
    step();
    EXPECT_FALSE(ec->start);
    stepSeconds(3.0f);
    EXPECT_TRUE(pc->Captured);
    EXPECT_FALSE(ec->Captured);
    EXPECT_EQ(ec->completedCaptures, 0);
}

TEST_F(EnemyCaptureTest, ARedTwoStoreyHouseMakesOneRedMemberEveryTenSecondsUntilRedIsGone) {
    makeHouse(HouseType::TwoStoreys);
    ownedByRed();
    const Vec3 spot = spawnSpot();
    stepSeconds(9.9f);
    EXPECT_EQ(membersAt(kRedTeam, spot), 0);
    stepSeconds(0.2f);
    ASSERT_EQ(membersAt(kRedTeam, spot), 1);
    GameObject* made = scene.findWithTag(kRedTeam).front();
    EXPECT_EQ(made->getComponentInChildren<SkinnedMeshRenderer>()->material().mainTexture, redBody);
    stepSeconds(10.0f);
    EXPECT_EQ(membersAt(kRedTeam, spot), 2);

    red->setActive(false); // eliminated
    step();
    EXPECT_FALSE(ec->Captured);
    EXPECT_TRUE(ec->tagOfChar.empty());
    EXPECT_EQ(pc->clockColor->color, kGrey);
    EXPECT_EQ(pc->hulaColor->color, kGrey);
    EXPECT_EQ(pc->house2->material().mainTexture, ec->greyh);
    EXPECT_EQ(pc->selectionGround->material().mainTexture, ec->greySelection);
    EXPECT_EQ(house->getComponent<MeshRenderer>()->material().color, kRed); // still red for the registry
    stepSeconds(25.0f);
    EXPECT_EQ(scene.countWithTag(kRedTeam), 2u); // no more production
}

TEST_F(EnemyCaptureTest, GreyingAThreeStoreyHouseChangesOnlyItsFourBodyParts) {
    makeHouse(HouseType::ThreeStoreys);
    ownedByRed();
    const TextureRef marker = makeTexture("RedGround", kRed);
    for (auto* r :
         {pc->mrS1.get(), pc->mrS2.get(), pc->mrS2b.get(), pc->mrS3.get(), pc->selectionGround.get()})
        r->material().mainTexture = marker;
    red->setActive(false);
    step();
    EXPECT_EQ(pc->mrS1->material().mainTexture, ec->multiA);
    EXPECT_EQ(pc->mrS2->material().mainTexture, ec->multiB);
    EXPECT_EQ(pc->mrS2b->material().mainTexture, ec->multiB);
    EXPECT_EQ(pc->mrS3->material().mainTexture, ec->multiC);
    EXPECT_EQ(pc->selectionGround->material().mainTexture, marker);
}

TEST_F(EnemyCaptureTest, ThreeStoreyHouseMakesTwoPerBatchAndOneStoreyWaitsFifteenSeconds) {
    struct Case {
        HouseType type;
        float before, after;
        int batch;
    };
    for (const Case& c :
         {Case{HouseType::ThreeStoreys, 9.9f, 10.1f, 2}, Case{HouseType::OneStorey, 14.9f, 15.1f, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        makeHouse(c.type);
        ownedByRed();
        const std::size_t start = scene.countWithTag(kRedTeam);
        stepSeconds(c.before);
        EXPECT_EQ(scene.countWithTag(kRedTeam), start);
        stepSeconds(c.after - c.before);
        EXPECT_EQ(scene.countWithTag(kRedTeam), start + static_cast<std::size_t>(c.batch));
        house->setActive(false);
    }
}

TEST_F(EnemyCaptureTest, NoOwnerTagNoMembers) {
    makeHouse(HouseType::TwoStoreys);
    ownedByRed();
    ec->tagOfChar.clear(); // a capture completed without a take-over
    stepSeconds(10.5f);
    EXPECT_EQ(scene.countWithTag(kRedTeam), 0u);
    EXPECT_EQ(scene.countWithTag(""), 0u);
    EXPECT_TRUE(ec->Captured);
}

// Once begun, a capture runs to its end whoever comes by: abandonment sets Captured, so it goes
// on at the owned rate and then takes the house from the player.
TEST_F(EnemyCaptureTest, AnAbandonedCaptureStillCompletesAndTakesThePlayersHouse) {
    makeHouse(HouseType::OneStorey);
    pc->Captured = true;
    house->getComponent<MeshRenderer>()->material().color = kPlayerColor;
    ec->BeginCapturingProcess();
    step(3);
    ec->Captured = true; // the capturing state gives up
    EXPECT_GT(stepsUntil([&] { return !ec->start; }), 0);
    EXPECT_FALSE(pc->Captured);
    EXPECT_TRUE(ec->tagOfChar.empty());
    EXPECT_EQ(house->getComponent<MeshRenderer>()->material().color, kPlayerColor);
}

} // namespace
