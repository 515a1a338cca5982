#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>

#include "house_fixture.h"
#include "houses/nearest_member.h"
#include "platform/anim/animator.h"
#include "world/game_environment.h"

using namespace throng;
using namespace throng::test;

namespace {

constexpr Color kSaved{0.2f, 0.8f, 0.3f, 1.0f};

struct PlayerCaptureTest : HouseFixture {
    // Steps of an uninterrupted capture, counted from the step that begins it.
    int captureSteps() {
        int n = 0;
        for (int i = 0; i < 2000; ++i) {
            step();
            if (pc->start || pc->Captured) ++n;
            if (pc->Captured) return n;
        }
        return -1;
    }
    Image& clockImage() { return *pc->clockColor.get(); }
    Image& hulaImage() { return *pc->hulaColor.get(); }
    void paintClock(const Color& c) { clockImage().color = hulaImage().color = c; }
    // Red owns the house, as the opponents' capturing state leaves it.
    void ownedByRed() {
        ec->Captured = true;
        ec->tagOfChar = kRedTeam;
        ec->enemyChartex = redBody;
        ec->timer = 10.0f;
        house->getComponent<MeshRenderer>()->material().color = {1, 0, 0, 1};
        pc->captureClock->setActive(true);
    }
};

TEST_F(PlayerCaptureTest, UninterruptedCaptureCompletesOnTheStepItsRateGives) {
    struct Case {
        HouseType type;
        int steps;
    };
    for (const Case& c : {Case{HouseType::OneStorey, 50}, Case{HouseType::TwoStoreys, 100},
                          Case{HouseType::ThreeStoreys, 143}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        makeHouse(c.type);
        GameObject& m = eligibleMember({3, 0, 0});
        EXPECT_EQ(captureSteps(), c.steps);
        EXPECT_EQ(bar->current, 100);
        m.setActive(false); // out of the next case's crowd from the next count on
        house->setActive(false);
        step();
    }
}

TEST_F(PlayerCaptureTest, CompletionTurnsTheHouseBlueAndTellsTheOtherSide) {
    makeHouse(HouseType::OneStorey);
    eligibleMember({3, 0, 0});
    ASSERT_GT(captureSteps(), 0);
    EXPECT_TRUE(pc->Captured);
    EXPECT_FALSE(pc->start);
    EXPECT_FALSE(ec->Captured);
    EXPECT_EQ(house->getComponent<MeshRenderer>()->material().color, kPlayerColor);
    EXPECT_EQ(pc->house1->material().mainTexture, crowd->blueHouse);
    EXPECT_EQ(pc->selectionGround->material().mainTexture, crowd->blueSelection);
    EXPECT_TRUE(pc->houseAnim->isTriggerSet(kCapturedTrigger));
    EXPECT_TRUE(pc->cloudEffect->activeSelf());
    EXPECT_EQ(clockImage().color, kPlayerColor);
    EXPECT_FLOAT_EQ(pc->timer, 7.0f);
    // One member at the spawn point for a one-storey house.
    EXPECT_EQ(membersAt(kPlayerTeam, spawnSpot()), 1);
    // The registry now counts it as the player's.
    EXPECT_EQ(GameEnvironment::Instance(scene).NewListWithPlayer(Color{1, 0, 0, 1}, red), house);
}

TEST_F(PlayerCaptureTest, LeavingANeutralHouseAtSixtyHidesTheClockAndStartsOverNextTime) {
    makeHouse(HouseType::OneStorey);
    paintClock(kSaved);
    GameObject& m = eligibleMember({3, 0, 0});
    ASSERT_GT(stepsUntil([&] { return bar->current == 60; }), 0);
    EXPECT_EQ(clockImage().color, kPlayerColor);
    place(m, {20, 0, 0});
    step();
    EXPECT_FALSE(pc->start);
    EXPECT_EQ(pc->limitValue(), 0);
    EXPECT_FALSE(pc->captureClock->activeSelf());
    EXPECT_EQ(clockImage().color, kSaved);
    EXPECT_EQ(hulaImage().color, kSaved);
    EXPECT_FLOAT_EQ(pc->ct, 0.0f);

    place(m, {3, 0, 0});
    step();
    EXPECT_TRUE(pc->start);
    EXPECT_EQ(bar->current, 2); // from 0 again: one step at 100 per second
    EXPECT_TRUE(pc->captureClock->activeSelf());
}

TEST_F(PlayerCaptureTest, LeavingAnOpponentsHouseAtSixtyShowsItsFullClockAndResumesItsProduction) {
    makeHouse(HouseType::TwoStoreys);
    ownedByRed();
    paintClock(kSaved);
    GameObject& m = eligibleMember({3, 0, 0});
    ASSERT_GT(stepsUntil([&] { return pc->start; }), 0);
    EXPECT_TRUE(ec->enemyTakeOver);
    const float pausedAt = ec->clock;
    ASSERT_GT(stepsUntil([&] { return bar->current >= 60; }), 0);
    EXPECT_FLOAT_EQ(ec->clock, pausedAt); // production paused meanwhile
    EXPECT_FLOAT_EQ(pc->timer, 25.0f);    // the opponent's row
    place(m, {20, 0, 0});
    step();
    EXPECT_FALSE(pc->start);
    EXPECT_TRUE(pc->captureClock->activeSelf());
    EXPECT_EQ(bar->current, 100);
    EXPECT_EQ(clockImage().color, kSaved);
    EXPECT_FALSE(ec->enemyTakeOver);
    step();
    EXPECT_GT(ec->clock, pausedAt);
}

// The owned row of every house type: each rate reaches 100 just before its time-out, so a
// shorter time-out would restart the clock and the house could never be taken.
TEST_F(PlayerCaptureTest, CapturingAnOpponentsHouseTakesItFromThem) {
    struct Case {
        HouseType type;
        int steps;
    };
    // 35 per second against 3 s, 25 against 4 s, 20 against 5 s.
    for (const Case& c : {Case{HouseType::OneStorey, 143}, Case{HouseType::TwoStoreys, 199},
                          Case{HouseType::ThreeStoreys, 249}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        makeHouse(c.type);
        ownedByRed();
        GameObject& m = eligibleMember({3, 0, 0});
        EXPECT_EQ(captureSteps(), c.steps);
        EXPECT_FALSE(ec->Captured);
        EXPECT_TRUE(ec->tagOfChar.empty());
        EXPECT_FALSE(ec->enemyTakeOver);
        EXPECT_EQ(house->getComponent<MeshRenderer>()->material().color, kPlayerColor);
        m.setActive(false);
        house->setActive(false);
        step();
    }
}

TEST_F(PlayerCaptureTest, ThreeStoreyHouseSpawnsTwoAtOnceAndTwoMoreEveryTenSeconds) {
    makeHouse(HouseType::ThreeStoreys);
    GameObject& m = eligibleMember({3, 0, 0});
    ASSERT_GT(captureSteps(), 0);
    m.setActive(false); // production does not depend on the crowd staying
    const Vec3 spot = spawnSpot();
    EXPECT_EQ(membersAt(kPlayerTeam, spot), 2);
    EXPECT_EQ(pc->mrS1->material().mainTexture, crowd->multiS1);
    EXPECT_EQ(pc->mrS2->material().mainTexture, crowd->multiS2);
    EXPECT_EQ(pc->mrS2b->material().mainTexture, crowd->multiS2);
    EXPECT_EQ(pc->mrS3->material().mainTexture, crowd->multiS3);
    stepSeconds(9.9f);
    EXPECT_EQ(membersAt(kPlayerTeam, spot), 2);
    stepSeconds(0.2f);
    EXPECT_EQ(membersAt(kPlayerTeam, spot), 4);
    stepSeconds(10.0f);
    EXPECT_EQ(membersAt(kPlayerTeam, spot), 6);
    // Members made here have the player's body texture.
    for (GameObject* made : scene.findWithTag(kPlayerTeam))
        EXPECT_EQ(made->getComponentInChildren<SkinnedMeshRenderer>()->material().mainTexture,
                  crowd->myTexture);
}

// The house level read from the profile adds members to the batches its rate names, counted
// from the batch given at the capture; level 1 adds none.
struct HouseLevelProduction : PlayerCaptureTest,
                              ::testing::WithParamInterface<std::pair<int, std::array<int, 4>>> {};

TEST_P(HouseLevelProduction, MembersAfterEachOfTheFirstFourBatches) {
    const auto& [level, totals] = GetParam();
    ctx->store.setInt("houseLev", level);
    makeHouse(HouseType::TwoStoreys); // one a batch, every ten seconds
    ASSERT_EQ(crowd->houseLevelValue(), level);
    GameObject& m = eligibleMember({3, 0, 0});
    ASSERT_GT(captureSteps(), 0);
    m.setActive(false);
    const Vec3 spot = spawnSpot();
    for (int batch = 1; batch <= 4; ++batch) {
        if (batch > 1) stepSeconds(10.1f);
        EXPECT_EQ(membersAt(kPlayerTeam, spot), totals[batch - 1]) << "after batch " << batch;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, HouseLevelProduction,
                         ::testing::Values(std::pair{1, std::array{1, 2, 3, 4}},
                                           std::pair{2, std::array{1, 2, 3, 5}},
                                           std::pair{3, std::array{1, 2, 4, 5}},
                                           std::pair{4, std::array{1, 3, 4, 6}}));

TEST_F(PlayerCaptureTest, ProductionPausesWhileAnOpponentIsTakingTheHouse) {
    makeHouse(HouseType::TwoStoreys);
    GameObject& m = eligibleMember({3, 0, 0});
    ASSERT_GT(captureSteps(), 0);
    m.setActive(false);
    pc->enemyTakeOver = true;
    stepSeconds(12.0f);
    EXPECT_EQ(membersAt(kPlayerTeam, spawnSpot()), 1);
    pc->enemyTakeOver = false;
    stepSeconds(10.1f);
    EXPECT_EQ(membersAt(kPlayerTeam, spawnSpot()), 2);
}

TEST_F(PlayerCaptureTest, OnlyMembersThatReachedTheirLeaderCount) {
    makeHouse(HouseType::OneStorey);
    GameObject& fresh = spawn({3, 0, 0}, std::string(kPlayerTeam)); // still on its first way
    step(5);
    EXPECT_FALSE(pc->start);
    EXPECT_EQ(pc->nearestFollower.get(), nullptr);
    follower(fresh).involnerable = false;
    step(2);
    EXPECT_TRUE(pc->start);
}

TEST_F(PlayerCaptureTest, NearestOfEqualMembersIsTheEarlierInTheCrowd) {
    makeHouse(HouseType::OneStorey, 1.0f);
    GameObject& first = eligibleMember({8, 0, 0});
    eligibleMember({0, 0, 8});
    eligibleMember({0, 0, -9});
    step(2);
    EXPECT_EQ(pc->nearestFollower.get(), &first);
    EXPECT_FLOAT_EQ(pc->distanceToPlayer, 8.0f);
}

// With no eligible member the house goes on measuring the one it found last, converted or not,
// and keeps the last distance once that member is gone.
TEST_F(PlayerCaptureTest, LastFoundMemberIsMeasuredUntilItIsGone) {
    makeHouse(HouseType::OneStorey, 1.0f);
    GameObject& m = eligibleMember({8, 0, 0});
    step(2);
    ASSERT_EQ(pc->nearestFollower.get(), &m);
    m.setTag(kRedTeam);
    place(m, {6, 0, 0});
    step(2);
    EXPECT_EQ(pc->nearestFollower.get(), &m);
    EXPECT_FLOAT_EQ(pc->distanceToPlayer, 6.0f);
    scene.destroy(m);
    step(3);
    EXPECT_EQ(pc->nearestFollower.get(), nullptr);
    EXPECT_FLOAT_EQ(pc->distanceToPlayer, 6.0f);
}

// The same among many houses, where the houses' search only learns that the nearest lies beyond
// the radius: the member is told once no eligible member is left, whether it lives on (then it
// is measured) or was destroyed in between (then the distance of that step stays).
TEST_F(PlayerCaptureTest, AmongManyHousesTheFarNearestIsToldOnceNoneIsEligible) {
    makeHouse(HouseType::OneStorey, 1.0f);
    for (std::size_t i = 0; i < NearestMembers::kWalkFromHouses; ++i) {
        CheckpointHouseData far;
        far.position = Vec3(60.0f + 8.0f * static_cast<float>(i), 0.0f, 60.0f);
        buildCheckpointHouse(scene, far, kit, "Far" + std::to_string(i));
    }
    scene.birth();
    GameObject& m = eligibleMember({8, 0, 0});
    step(3);
    EXPECT_GT(pc->distanceToPlayer, 1.0f);
    m.setTag(kRedTeam);
    place(m, {6, 0, 0});
    step(2);
    EXPECT_EQ(pc->nearestFollower.get(), &m);
    EXPECT_FLOAT_EQ(pc->distanceToPlayer, 6.0f);

    GameObject& n = eligibleMember({0, 0, 9});
    step(3);
    EXPECT_GT(pc->distanceToPlayer, 1.0f);
    n.setTag(kRedTeam); // out of the crowd at the next count, and gone at the frame's end
    scene.destroy(n);
    step(3);
    EXPECT_EQ(pc->nearestFollower.get(), nullptr);
    EXPECT_FLOAT_EQ(pc->distanceToPlayer, 9.0f);
}

TEST_F(PlayerCaptureTest, NoCrowdYetStartsNothing) {
    makeHouse(HouseType::OneStorey);
    step(100);
    EXPECT_FALSE(pc->start);
    EXPECT_FALSE(pc->Captured);
    EXPECT_FALSE(pc->captureClock->activeSelf());
}

TEST_F(PlayerCaptureTest, FirstFrameShowsOneModelAndPassesTheTypeOn) {
    for (int i = 0; i < 12; ++i) {
        CheckpointHouseData data;
        GameObject& h = buildCheckpointHouse(scene, data, kit, "House" + std::to_string(i));
        scene.birth();
        step();
        auto& p = *h.getComponent<PlayerCapture>();
        auto& e = *h.getComponent<EnemyCapture>();
        const int shown =
            p.houseSingle->activeSelf() + p.houseDoubble->activeSelf() + p.houseTripple->activeSelf();
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(e.houseSelection, p.houseSelection);
        const float rates[] = {100.0f, 50.0f, 35.0f};
        EXPECT_FLOAT_EQ(e.timer, rates[p.houseSelection]);
        EXPECT_EQ(static_cast<int>(p.houseType()), p.houseSelection + 1);
    }
}

} // namespace
