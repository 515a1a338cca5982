#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "platform/nav/nav_mesh.h"
#include "platform/store/store.h"
#include "player/player_fixture.h"
#include "support/temp_dir.h"

using namespace throng;
using namespace throng::test;

namespace {

// Members the tests place themselves: the leader starts with no slots, so its first frame
// spawns nothing, and slots are added afterwards.
struct SteeringFixture : PlayerFixture {
    std::vector<GameObject*> members;

    void begin(int slotCount) {
        // Flat ground, so members really walk to their slots.
        NavMeshWorld::of(scene).build(NavBuildInput{});
        build(0);
        pb->followerAI = false; // an empty crowd would end the match at once
        run();
        pb->followerAI = true;
        for (int i = 0; i < slotCount; ++i) {
            GameObject& slot = scene.createObject("Slot" + std::to_string(i), &leader->transform());
            slot.transform().setLocalPosition(slotOffset(i));
            slots.push_back(&slot);
            pb->followerTarget.push_back(&slot);
        }
        scene.birth();
    }
    // Takes the current crowd out of play and makes a fresh one of n members.
    void crowdOf(int n) {
        for (GameObject* m : members) m->setActive(false);
        members.clear();
        for (int i = 0; i < n; ++i)
            members.push_back(
                &spawn(leader->transform().position() + slotOffset(i), std::string(kPlayerTeam)));
    }
};

} // namespace

TEST_F(PlayerFixture, FreshProfileSpawnsSevenAtTheFirstSlotsAndShowsThePanel) {
    build(12);
    run();
    EXPECT_EQ(stored("PlayerAmount"), 7);
    EXPECT_EQ(stored("houseLev"), 1);
    EXPECT_EQ(GameManager::cAmount, 7);
    EXPECT_EQ(GameManager::score, 0);
    EXPECT_EQ(price1->text, "10");
    EXPECT_EQ(price2->text, "40");
    EXPECT_EQ(coins->text, "0");
    EXPECT_EQ(crowdText->text, "7");
    EXPECT_EQ(houseText->text, "1");
    EXPECT_EQ(pb->houseLevelValue(), 1);

    ASSERT_EQ(pb->crowd, 7);
    ASSERT_EQ(pb->totalCrowd.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        GameObject& m = *pb->totalCrowd[static_cast<std::size_t>(i)];
        EXPECT_NEAR(
            distance(m.transform().position(), slots[static_cast<std::size_t>(i)]->transform().position()),
            0.0f, 0.05f)
            << i;
        EXPECT_EQ(follower(m).target.get(), &slots[static_cast<std::size_t>(i)]->transform());
    }
}

TEST_F(PlayerFixture, StoredProfileSetsPricesAndStartingCrowd) {
    ctx->store.setInt("PlayerScore", 100);
    ctx->store.setInt("Upgrade1", 40);
    ctx->store.setInt("Upgrade2", 160);
    ctx->store.setInt("PlayerAmount", 9);
    ctx->store.setInt("houseLev", 3);
    build(12);
    run();
    EXPECT_EQ(price1->text, "40");
    EXPECT_EQ(price2->text, "160");
    EXPECT_EQ(coins->text, "100");
    EXPECT_EQ(houseText->text, "3");
    EXPECT_EQ(pb->crowd, 9);
    pb->UpGrade(); // charges the stored price
    EXPECT_EQ(GameManager::score, 60);
    EXPECT_EQ(stored("Upgrade1"), 80);
}

TEST_F(PlayerFixture, StartingCrowdStopsAtTheLastSlot) {
    build(4);
    run();
    EXPECT_EQ(pb->crowd, 4);
}

TEST_F(PlayerFixture, CrowdUpgradeNeedsMoreCoinsThanItsPrice) {
    ctx->store.setInt("PlayerScore", 10);
    build(12);
    run();
    ASSERT_EQ(GameManager::score, 10);

    pb->UpGrade(); // 10 coins, price 10: refused
    EXPECT_TRUE(noCoin->activeSelf());
    EXPECT_FALSE(coinUi->activeSelf());
    EXPECT_EQ(GameManager::score, 10);
    EXPECT_EQ(pb->upgradeCharValue, 10);
    EXPECT_FALSE(ctx->store.hasKey("Upgrade1"));
    EXPECT_EQ(stored("PlayerAmount"), 7);
    EXPECT_EQ(playerCount(), 7u);
    EXPECT_EQ(ctx->log.count("10"), 1u);

    GameManager::score = 11;
    pb->UpGrade();
    EXPECT_EQ(GameManager::score, 1);
    EXPECT_EQ(pb->upgradeCharValue, 20);
    EXPECT_EQ(stored("Upgrade1"), 20);
    EXPECT_EQ(stored("PlayerScore"), 1);
    EXPECT_EQ(stored("PlayerAmount"), 8);
    EXPECT_EQ(GameManager::cAmount, 8);
    EXPECT_EQ(coins->text, "1");
    EXPECT_EQ(price1->text, "20");
    EXPECT_EQ(crowdText->text, "8");
    // The new member stands at slot 8, the new crowd size, leaving slot 7 empty.
    ASSERT_EQ(playerCount(), 8u);
    GameObject& bought = newestMember();
    EXPECT_EQ(follower(bought).target.get(), &slots[8]->transform());
    EXPECT_NEAR(distance(bought.transform().position(), slots[8]->transform().position()), 0.0f, 1e-4f);
}

TEST_F(PlayerFixture, CrowdUpgradeBeyondTheSlotsStillCharges) {
    ctx->store.setInt("PlayerScore", 50);
    build(8); // slots 0..7: the eighth member would need slot 8
    run();
    pb->UpGrade();
    EXPECT_EQ(GameManager::score, 40);
    EXPECT_EQ(stored("PlayerAmount"), 8);
    EXPECT_EQ(playerCount(), 7u);
}

TEST_F(PlayerFixture, HouseUpgradeRaisesTheLevelAndDoublesThePrice) {
    ctx->store.setInt("PlayerScore", 40);
    build(8);
    run();
    pb->UpGrade2(); // 40 coins, price 40: refused
    EXPECT_TRUE(noCoin2->activeSelf());
    EXPECT_FALSE(coinUi2->activeSelf());
    EXPECT_EQ(stored("houseLev"), 1);
    EXPECT_FALSE(ctx->store.hasKey("Upgrade2"));

    GameManager::score = 100;
    pb->UpGrade2();
    EXPECT_EQ(GameManager::score, 60);
    EXPECT_EQ(pb->upgradehouseValue, 80);
    EXPECT_EQ(stored("Upgrade2"), 80);
    EXPECT_EQ(stored("houseLev"), 2);
    EXPECT_EQ(stored("PlayerScore"), 60);
    EXPECT_EQ(coins->text, "60");
    EXPECT_EQ(price2->text, "80");
    EXPECT_EQ(houseText->text, "2");
    EXPECT_EQ(playerCount(), 7u); // no member for a house level
}

TEST_F(PlayerFixture, ResetFlagClearsTheProfileButNotTheHouseLevel) {
    ctx->store.setInt("PlayerScore", 50);
    ctx->store.setInt("PlayerAmount", 9);
    ctx->store.setInt("Upgrade1", 20);
    ctx->store.setInt("Upgrade2", 80);
    ctx->store.setInt("houseLev", 3);
    ctx->store.setInt("Levels", 4);
    build(12, [](PlayerBehaviour& p) { p.zeroit = true; });
    // The creation step has run: cleared before any first frame.
    EXPECT_EQ(stored("PlayerScore"), 0);
    EXPECT_EQ(stored("PlayerAmount"), 0);
    EXPECT_EQ(stored("Upgrade1"), 0);
    EXPECT_EQ(stored("Upgrade2"), 0);
    EXPECT_EQ(stored("houseLev"), 3);
    EXPECT_EQ(stored("Levels"), 4);
    EXPECT_EQ(ctx->log.count("0 0"), 1u);
    run();
    EXPECT_EQ(pb->crowd, 7);
    EXPECT_EQ(price1->text, "10");
    EXPECT_EQ(price2->text, "40");
    EXPECT_EQ(houseText->text, "3");
}

TEST_F(SteeringFixture, StoppingDistanceFollowsCrowdSize) {
    begin(40);
    settings.agentRadius = 0.5f;
    constexpr float kTemplate = 1.25f; // what a fresh member's agent carries
    struct Case {
        int crowd;
        float stopping;
    };
    for (const Case& c : {Case{4, kTemplate}, Case{5, 3.0f}, Case{7, 3.0f}, Case{8, 4.0f}, Case{30, 4.0f},
                          Case{31, kTemplate}}) {
        SCOPED_TRACE(c.crowd);
        crowdOf(c.crowd);
        for (GameObject* m : members) m->getComponent<NavMeshAgent>()->stoppingDistance = kTemplate;
        run();
        ASSERT_EQ(pb->crowd, c.crowd);
        for (GameObject* m : members)
            EXPECT_EQ(m->getComponent<NavMeshAgent>()->stoppingDistance, c.stopping);
    }
}

TEST_F(SteeringFixture, EveryMemberIsAdoptedAndSentToItsSlot) {
    begin(3);
    crowdOf(4); // one more member than slots
    GameObject& stray = *members[3];
    follower(stray).target = nullptr;
    TextureRef red = makeTexture("RedChar", {1, 0, 0, 1});
    follower(*members[1]).myColor->material().mainTexture = red; // a member just converted
    slots[0]->transform().setLocalPosition({0, 0, -10});         // far: the first member has to walk
    run();

    ASSERT_EQ(pb->crowd, 4);
    for (std::size_t i = 0; i < members.size(); ++i) {
        SCOPED_TRACE(i);
        Follower& f = follower(*members[i]);
        EXPECT_EQ(f.myCrowd, 4);
        EXPECT_EQ(f.master.get(), &leader->transform());
        EXPECT_EQ(f.myColor->material().mainTexture, blue);
        EXPECT_EQ(members[i]->layer(), 8);
        if (i < 3) {
            EXPECT_EQ(f.target.get(), &slots[i]->transform());
            EXPECT_EQ(members[i]->getComponent<NavMeshAgent>()->destination(),
                      slots[i]->transform().position());
        }
    }
    EXPECT_EQ(follower(stray).target.get(), nullptr); // no slot of its own: left as it was

    // The leader's model mirrors the first member.
    run(5);
    GameObject& first = *members[0];
    EXPECT_EQ(dummy->transform().rotation(), first.transform().rotation());
    const float forward = first.getComponent<Animator>()->getFloat("Forward");
    EXPECT_GT(forward, 0.0f);
    EXPECT_EQ(pAnim->getFloat("Forward"), forward);

    // With nobody left, the mirror keeps what it showed last.
    const Quat heading = dummy->transform().rotation();
    for (GameObject* m : members) m->setActive(false);
    run();
    EXPECT_EQ(pb->crowd, 0);
    EXPECT_EQ(dummy->transform().rotation(), heading);
    EXPECT_EQ(pAnim->getFloat("Forward"), forward);
}

namespace {
// The members drawn with the cheap model; every member is drawn one way or the other.
std::vector<std::size_t> cheapIndices(const std::vector<GameObject*>& members) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const SkinnedMeshRenderer& look = *members[i]->getComponent<Follower>()->myColor;
        EXPECT_TRUE(look.enabled()) << i;
        if (look.lowDetail) out.push_back(i);
    }
    return out;
}
} // namespace

TEST_F(SteeringFixture, MembersPastIndexTwoHundredAreDrawnCheapOnlyWhileThere) {
    begin(0);
    EXPECT_EQ(pb->crowdDetail, 200); // nothing named it
    crowdOf(202);
    run();
    ASSERT_EQ(pb->crowd, 202);
    EXPECT_EQ(cheapIndices(members), (std::vector<std::size_t>{201}));

    // The crowd grows past the detail, then shrinks from the front: the members that move back
    // within index 200 are drawn in full again.
    for (int i = 0; i < 3; ++i)
        members.push_back(
            &spawn(leader->transform().position() + slotOffset(202 + i), std::string(kPlayerTeam)));
    run();
    EXPECT_EQ(cheapIndices(members), (std::vector<std::size_t>{201, 202, 203, 204}));
    for (int i = 0; i < 3; ++i) members[static_cast<std::size_t>(i)]->setActive(false);
    run();
    ASSERT_EQ(pb->crowd, 202);
    EXPECT_EQ(cheapIndices(members), (std::vector<std::size_t>{204})); // index 201 of the crowd now
    members[3]->setActive(false);
    run();
    EXPECT_TRUE(cheapIndices(members).empty());

    // A detail changed in play takes effect on the next frame, both ways.
    pb->crowdDetail = 150;
    run();
    EXPECT_EQ(cheapIndices(members).size(), 201u - 151u);
    pb->crowdDetail = kEveryMember;
    run();
    EXPECT_TRUE(cheapIndices(members).empty());
}

TEST_F(SteeringFixture, ACheapMemberConvertedByARivalIsDrawnInFullInItsNewCrowd) {
    begin(0);
    crowdOf(203);
    run();
    ASSERT_EQ(cheapIndices(members), (std::vector<std::size_t>{201, 202}));

    // A red member of a far larger crowd touches the cheap member at index 201.
    GameObject& victim = *members[201];
    GameObject& red = spawn(victim.transform().position(), std::string(kRedTeam));
    follower(red).involnerable = false;
    follower(red).myCrowd = 1000;
    follower(victim).involnerable = false;
    run();
    ASSERT_TRUE(victim.compareTag(kRedTeam));
    EXPECT_FALSE(follower(victim).myColor->lowDetail);
    // The player's last member moved up to index 201: still past the detail.
    EXPECT_EQ(pb->crowd, 202);
    EXPECT_EQ(cheapIndices(members), (std::vector<std::size_t>{202}));
    // Leaving play too: a member deactivated while cheap is drawn in full if it ever comes back.
    members[202]->setActive(false);
    run();
    EXPECT_FALSE(follower(*members[202]).myColor->lowDetail);
}

TEST_F(PlayerFixture, TheProfilesCrowdDetailReplacesTheLevelsWithinItsBounds) {
    struct Case {
        const char* what;
        std::optional<int> stored;
        int detail;
        bool warned;
    };
    const Case cases[] = {
        {"no choice made: the level's", std::nullopt, 3, false},
        {"0 is no choice", 0, 3, false},
        {"the player's choice", 5, 5, false},
        {"every member", kEveryMember, kEveryMember, false},
        {"negative: refused", -1, 3, true},
        {"past every member: refused", kEveryMember + 1, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto context = Context::inMemory();
        Scene own(*context);
        if (c.stored) context->store.setInt("CrowdDetail", *c.stored);
        GameObject& go = own.createObject(kOurPlayer);
        auto& player = go.addComponent<PlayerBehaviour>();
        player.crowdDetail = 3; // as a level names it
        own.birth();
        ::testing::internal::CaptureStderr();
        own.tick(kFrame);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(player.crowdDetail, c.detail);
        EXPECT_EQ(err.find("\"CrowdDetail\" holds") != std::string::npos, c.warned) << err;
        if (c.stored) {
            EXPECT_EQ(context->store.getInt("CrowdDetail"), *c.stored); // kept as it was
        }
    }
}

TEST_F(SteeringFixture, CrowdOfFiveOrFewerEndsTheMatch) {
    begin(10);
    crowdOf(6);
    run();
    EXPECT_EQ(clock->_myTime, 50);
    members[2]->setActive(false);
    run();
    EXPECT_EQ(pb->crowd, 5);
    EXPECT_EQ(clock->_myTime, 0);
}

TEST_F(SteeringFixture, NoSteeringAndNoEndWhileCrowdStepsAreOff) {
    begin(10);
    pb->followerAI = false;
    crowdOf(3);
    run();
    EXPECT_EQ(pb->crowd, 3); // still counted
    EXPECT_EQ(clock->_myTime, 50);
    EXPECT_EQ(follower(*members[0]).master.get(), nullptr);
}

TEST_F(PlayerFixture, LeaderIsKeptAtOrBelowHeightTwoPointTwo) {
    build(0);
    run();
    struct Case {
        float y;
        float after;
    };
    for (const Case& c : {Case{3.0f, 2.2f}, Case{2.1f, 2.1f}, Case{2.2f, 2.2f}, Case{-1.0f, -1.0f}}) {
        leader->transform().setPosition({4, c.y, -6});
        run();
        EXPECT_EQ(leader->transform().position(), Vec3(4, c.after, -6)) << c.y;
    }
}

namespace {

// A stored profile at the limits of the int range, one purchase, and what is stored after it.
struct Profile {
    int score, upgrade1, upgrade2, amount, houseLev;
};
struct LimitCase {
    const char* name;
    Profile before;
    bool houseUpgrade; // UpGrade2 rather than UpGrade
    Profile after;
    int startingCrowd;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

struct StoredLimits : PlayerFixture, ::testing::WithParamInterface<LimitCase> {};

// The settings file is outside input: whatever it holds, prices, counts and coins saturate at the
// int limits instead of wrapping, and the file written afterwards reads back as it was.
TEST_P(StoredLimits, PurchasesSaturateAndTheFileStaysReadable) {
    const LimitCase& c = GetParam();
    test_support::TempDir profile;
    ctx->store.open(profile.path(), &ctx->log);
    ctx->store.setInt("PlayerScore", c.before.score);
    ctx->store.setInt("Upgrade1", c.before.upgrade1);
    ctx->store.setInt("Upgrade2", c.before.upgrade2);
    ctx->store.setInt("PlayerAmount", c.before.amount);
    ctx->store.setInt("houseLev", c.before.houseLev);
    build(12);
    run();
    EXPECT_EQ(pb->crowd, c.startingCrowd); // never more than the slots that exist
    if (c.houseUpgrade)
        pb->UpGrade2();
    else
        pb->UpGrade();

    EXPECT_EQ(stored("PlayerScore"), c.after.score);
    EXPECT_EQ(stored("Upgrade1"), c.after.upgrade1);
    EXPECT_EQ(stored("Upgrade2"), c.after.upgrade2);
    EXPECT_EQ(stored("PlayerAmount"), c.after.amount);
    EXPECT_EQ(stored("houseLev"), c.after.houseLev);
    EXPECT_EQ(GameManager::score, c.after.score);
    EXPECT_EQ(GameManager::cAmount, c.after.amount);

    Store reread;
    reread.open(profile.path(), &ctx->log);
    EXPECT_EQ(reread.values(), ctx->store.values());
    EXPECT_EQ(ctx->log.count("damaged"), 0u);
}

constexpr int kHalf = 1 << 30; // doubling it passes the top

INSTANTIATE_TEST_SUITE_P(
    Player, StoredLimits,
    ::testing::Values(
        LimitCase{"CrowdPriceDoublesPastTheTop",
                  {INT_MAX, kHalf, 40, 7, 1},
                  false,
                  {kHalf - 1, INT_MAX, 40, 8, 1},
                  7},
        LimitCase{
            "CrowdPriceAtTheTopStays", {INT_MAX, INT_MAX - 1, 40, 7, 1}, false, {1, INT_MAX, 40, 8, 1}, 7},
        LimitCase{"StartingCrowdAtTheTopStaysAndSpawnsTheSlots",
                  {100, 0, 0, INT_MAX, 1},
                  false,
                  {90, 20, 0, INT_MAX, 1},
                  12},
        // A price of 0 or less reads as absent: the
        // purchase costs the first price, never pays.
        LimitCase{"NegativeCrowdPriceFromADamagedFile", {15, INT_MIN, 0, 7, 1}, false, {5, 20, 0, 8, 1}, 7},
        LimitCase{"NegativeCrowdPriceRefusedLikeTheFirstPrice", {5, -5, 0, 7, 1}, false, {5, -5, 0, 7, 1}, 7},
        LimitCase{"NegativeHousePriceCostsTheFirstPrice", {100, 0, -5, 7, 1}, true, {60, 0, 80, 7, 2}, 7},
        LimitCase{"HousePriceAndLevelAtTheTop",
                  {INT_MAX, 0, kHalf, 7, INT_MAX},
                  true,
                  {kHalf - 1, 0, INT_MAX, 7, INT_MAX},
                  7},
        LimitCase{"NegativeStartingCrowdSpawnsNobody",
                  {0, 0, 0, INT_MIN, INT_MIN},
                  true,
                  {0, 0, 0, INT_MIN, INT_MIN},
                  0}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

} // namespace
