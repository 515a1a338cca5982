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

// An earlier owner's production left the clock at 7 s and the progress at 70.
TEST_F(EnemyCaptureTest, CaptureFromALateProductionClockRestartsAtTheTimeOut) {
    makeHouse(HouseType::TwoStoreys);
    ec->clock = 7.0f;
    ec->ct = 70.0f;
    ec->timer = 10.0f;
    ec->BeginCapturingProcess();
    step();
    EXPECT_GT(bar->current, 70);
    EXPECT_LE(bar->current, 72);
    EXPECT_FLOAT_EQ(ec->ct, 0.2f);
    EXPECT_FLOAT_EQ(ec->clock, 0.0f);
    EXPECT_FALSE(ec->Captured);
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
