/*
 * Steps red's Patrol state by hand to check which house it picks and which state follows. The
 * first step draws a number from 0 to 99, chooses a house and sets red walking; that step and
 * later ones weigh the crowds in sight and the distance to the house, and return null while the
 * walk goes on. Tests build their houses before begin() and colour them after it, then fix the
 * draw with nextPercentIs just before the step that uses it.
 */
#include <gtest/gtest.h>

#include "opponents/opponent_fixture.h"
#include "opponents/patrol.h"
#include "rules/teams.h"

using namespace throng;
using namespace throng::test;

namespace {

// The red rival at (100, 0, 0) with a crowd of 8, a yellow rival far out of sight as its target,
// and the player's crowd of seven at the origin.
struct PatrolFixture : OpponentFixture {
    Ai* red = nullptr;
    Ai* yellow = nullptr;

    void SetUp() override {
        withPlayer();
        red = &rival(kRed, {100, 0, 0});
        yellow = &rival(kYellow, {100, 0, 150});
    }
    // Houses exist; the first frame has run; crowds are as given.
    void begin(int ours = 8, int theirs = 6) {
        run();
        crowdOf(*red, ours);
        crowdOf(*yellow, theirs);
        run();
        aim(*red, yellow->gameObject());
    }
    // Moves the leader alone from 150 units away to 30, within sight. Its members stay behind, yet
    // the state still counts all 6, so nearness plays no part in the count.
    void seeYellow() { yellow->transform().setPosition({130, 0, 0}); }
    std::unique_ptr<Patrol> patrol() { return red->newState<Patrol>(); }
};

TEST_F(PatrolFixture, AFreePlayerHouseComesFirstAndIsMarked) {
    GameObject& neutral = house({110, 0, 0}, "Neutral");
    GameObject& blue = house({140, 0, 0}, "Blue");
    begin();
    colourOf(blue) = kPlayerColor;
    // 29 and 30 lie on either side of the split between a random and a nearest house. A player's
    // house wins on both, though the neutral one is 30 units closer.
    for (int decision : {29, 30}) {
        // The first pass leaves the mark set; clearing it makes the house free again and lets the
        // second pass show its own mark.
        blue.getComponent<PlayerCapture>()->iAmTaking = false;
        auto p = patrol();
        nextPercentIs(decision);
        EXPECT_EQ(step(*p), nullptr);
        EXPECT_EQ(p->rdecision, decision);
        EXPECT_EQ(p->currentCheckPoint.get(), &blue);
        EXPECT_TRUE(blue.getComponent<PlayerCapture>()->iAmTaking);
        // It walks to the house's spawn point.
        GameObject* spawnPoint = blue.getComponent<PlayerCapture>()->spawnPoint.get();
        EXPECT_EQ(red->myDesination.get(), spawnPoint);
        EXPECT_EQ(agentOf(*red).destination(), spawnPoint->transform().position());
        EXPECT_EQ(red->myState, Ai::CurrentState::Patrol);
    }
    EXPECT_EQ(ctx->log.count("player House capture decision"), 2u);
    EXPECT_EQ(ctx->log.count("player House null"), 0u);
    (void)neutral;
}

TEST_F(PatrolFixture, Below30ARandomHouseFrom30TheNearestNotOurs) {
    GameObject& ours = house({110, 0, 0}, "Ours");
    GameObject& far = house({160, 0, 0}, "Far");
    begin();
    colourOf(ours) = red->myColor.toColor();

    nextPercentIs(29);
    // The copy yields the same numbers without using up the game's own. Its first draw stands for
    // rdecision and is thrown away; the next, 0 or 1, picks the house. Red's own house can be
    // drawn too.
    Random next = ctx->random; // the draw after rdecision picks the random house
    next.range(0, 100);
    GameObject* drawn = next.range(0, 2) == 0 ? &ours : &far;
    auto random = patrol();
    step(*random);
    EXPECT_EQ(random->currentCheckPoint.get(), drawn);
    EXPECT_EQ(ctx->log.count("random decision"), 1u);
    EXPECT_EQ(ctx->log.count("smart decision"), 0u);

    nextPercentIs(30);
    auto smart = patrol();
    step(*smart);
    EXPECT_EQ(smart->currentCheckPoint.get(), &far);
    EXPECT_EQ(ctx->log.count("smart decision"), 1u);
    // One entry for each of the two states, since no house has the player's colour and the log is
    // not cleared between them.
    EXPECT_EQ(ctx->log.count("player House null"), 2u);
}

TEST_F(PatrolFixture, NoHouseToChooseHandsBackToIdleFromEnter) {
    GameObject& ours = house({110, 0, 0});
    begin();
    colourOf(ours) = red->myColor.toColor();
    red->myDesination = &ours;
    // The draw matters: 30 takes the nearest house that is not red's and finds none, whereas a
    // draw below 30 could still pick red's own.
    nextPercentIs(30);
    auto p = patrol();
    std::unique_ptr<States> next = step(*p);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->names, States::STATE::IDLE);
    EXPECT_EQ(red->myDesination.get(), &ours); // left as it was
}

TEST_F(PatrolFixture, ASmallerRivalInSightIsFoughtFrom90) {
    house({160, 0, 0});
    begin(8, 6);
    seeYellow();
    const struct {
        int decision;
        bool pursues;
    } cases[] = {{89, false}, {90, true}};
    for (const auto& c : cases) {
        ctx->log.clear();
        auto p = patrol();
        nextPercentIs(c.decision);
        std::unique_ptr<States> next = step(*p);
        EXPECT_EQ(p->count, 6);
        if (c.pursues) {
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->names, States::STATE::PURSUE);
            EXPECT_EQ(ctx->log.count(" Decion of fight"), 1u);
        } else {
            EXPECT_EQ(next, nullptr);
            EXPECT_EQ(step(*p), nullptr); // and again: it keeps walking to its house
            // The decision is logged at each step and not just when it is drawn, so two steps give
            // two entries.
            EXPECT_EQ(ctx->log.count("Runawy Decion on fight"), 2u);
        }
    }
}

TEST_F(PatrolFixture, ASmallerPlayerInSightIsAlwaysPursued) {
    house({160, 0, 0});
    begin(9, 6);
    red->transform().setPosition({30, 0, 0});
    aim(*red, *leader);
    ASSERT_EQ(pb->crowd, 7);
    // Both draws would leave a smaller rival alone; against the player's 7 they make no
    // difference.
    for (int decision : {0, 89}) {
        auto p = patrol();
        nextPercentIs(decision);
        std::unique_ptr<States> next = step(*p);
        ASSERT_NE(next, nullptr) << decision;
        EXPECT_EQ(next->names, States::STATE::PURSUE);
        EXPECT_EQ(p->count, 7);
    }
}

TEST_F(PatrolFixture, AnEqualCrowdInSightMakesItFleeAndPaintsItsHouse) {
    GameObject& blue = house({140, 0, 0});
    // Equal is not smaller, so 6 against 6 means flight. The draw is left to chance because the
    // outcome does not hang on it.
    begin(6, 6);
    colourOf(blue) = kPlayerColor;
    seeYellow();
    auto p = patrol();
    std::unique_ptr<States> next = step(*p);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->names, States::STATE::RUNAWAY);
    EXPECT_TRUE(colorsEqual(colourOf(blue), red->myColor.toColor()));
    // The mark stays although no capture took place.
    EXPECT_TRUE(blue.getComponent<PlayerCapture>()->iAmTaking);
}

TEST_F(PatrolFixture, CapturesFromJustUnder22WithNobodyInSight) {
    GameObject& target = house({122, 0, 0});
    begin();
    auto p = patrol();
    EXPECT_EQ(step(*p), nullptr);
    EXPECT_EQ(p->distance, 22.0f);
    // The limit is strict: exactly 22 keeps walking, 21.99 captures. No frame runs between the
    // steps, so red is still at x = 100 and the distances are exact.
    target.transform().setPosition({121.99f, 0, 0});
    std::unique_ptr<States> next = step(*p);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->names, States::STATE::CAPTURING);
}

TEST_F(PatrolFixture, NoCaptureWhileATargetIsInSight) {
    house({105, 0, 0});
    begin(8, 6);
    seeYellow();
    auto p = patrol();
    // Below 90, so red does not turn to fight. The house is only 5 units away, which leaves
    // yellow's presence as the one thing holding the capture back.
    nextPercentIs(10);
    EXPECT_EQ(step(*p), nullptr); // a smaller rival, no fight: keeps walking
    EXPECT_LT(p->distance, 22.0f);
}

} // namespace
