#include <gtest/gtest.h>

#include <cmath>

#include "opponents/opponent_fixture.h"
#include "opponents/run_away.h"

using namespace throng;
using namespace throng::test;

namespace {

// The red rival at (100, 0, 0) fleeing from a yellow rival.
struct RunAwayFixture : OpponentFixture {
    Ai* red = nullptr;
    Ai* yellow = nullptr;

    void SetUp() override {
        withPlayer();
        red = &rival(kRed, {100, 0, 0});
        yellow = &rival(kYellow, {130, 0, 0});
    }
    void begin() {
        run();
        aim(*red, yellow->gameObject());
    }
    void hide() { yellow->transform().setPosition({100, 0, 180}); }
    void show() { yellow->transform().setPosition({130, 0, 0}); }
};

TEST_F(RunAwayFixture, MakingAFlightSetsItsSpeedAndLogsTheTeam) {
    begin();
    agentOf(*red).isStopped = true;
    auto flight = red->newState<RunAway>();
    EXPECT_EQ(flight->dangerDistane, 160.0f);
    EXPECT_EQ(agentOf(*red).speed, 28.0f);
    EXPECT_FALSE(agentOf(*red).isStopped);
    EXPECT_EQ(ctx->log.count("RUNAWAYRedTeam"), 1u);
}

TEST_F(RunAwayFixture, InSightItRunsTenSeparationsBeyondItself) {
    house({100, 0, -190});
    begin();
    const struct {
        Vec3 danger;
        Vec3 flight;
    } cases[] = {
        {{110, 0, 0}, {0, 0, 0}}, // 10 away: 100 beyond the leader
        {{100, 0, 5}, {100, 0, -50}},
        {{100, 0, 0}, {100, 0, 0}}, // on the same spot: nowhere to run
        // 30 away the point lies 300 beyond, past the ground's edge at -200: cut short there.
        {{130, 0, 0}, {-199, 0, 0}},
        {{130, 0, 30}, {-99, 0, -199}}, // the nearer edge decides
    };
    auto flight = red->newState<RunAway>();
    for (const auto& c : cases) {
        yellow->transform().setPosition(c.danger);
        EXPECT_EQ(step(*flight), nullptr);
        const Vec3 to = agentOf(*red).destination(); // the leader stands on the mesh, a little above 0
        EXPECT_NEAR(to.x, c.flight.x, 1e-3f);
        EXPECT_NEAR(to.z, c.flight.z, 1e-3f);
        EXPECT_EQ(flight->limit, 0.0f);
    }
    EXPECT_EQ(red->myDesination.get(), &red->gameObject());
    EXPECT_EQ(red->myState, Ai::CurrentState::RunAway);
    EXPECT_EQ(ctx->log.count("via"), 5u);
}

TEST_F(RunAwayFixture, AFlightHouseNearerThan50EndsTheFlightWhenDrawn) {
    GameObject& near = house({100, 0, 49.9f});
    begin();
    hide();
    auto flight = red->newState<RunAway>();
    std::unique_ptr<States> next = step(*flight);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->names, States::STATE::IDLE);
    EXPECT_EQ(flight->currentCheckPoint.get(), &near);
    EXPECT_EQ(ctx->log.count("checking this condition"), 1u);
}

TEST_F(RunAwayFixture, AFarFlightHouseIsWalkedToAndDrawnAgainOnlyAfterASighting) {
    GameObject& far = house({100, 0, -120});
    begin();
    hide();
    auto flight = red->newState<RunAway>();
    EXPECT_EQ(step(*flight), nullptr);
    EXPECT_EQ(flight->limit, 1.0f);
    EXPECT_EQ(red->myDesination.get(), &far);
    EXPECT_EQ(agentOf(*red).destination(), far.transform().position());

    // Still out of sight: no new draw.
    red->myDesination = nullptr;
    EXPECT_EQ(step(*flight), nullptr);
    EXPECT_EQ(red->myDesination.get(), nullptr);

    // Seen, then lost again: a second house is drawn.
    show();
    step(*flight);
    EXPECT_EQ(flight->limit, 0.0f);
    hide();
    step(*flight);
    EXPECT_EQ(red->myDesination.get(), &far);
    EXPECT_EQ(flight->limit, 1.0f);
}

TEST_F(RunAwayFixture, ALevelWithoutHousesEndsTheFlightOutOfSight) {
    begin();
    hide();
    auto flight = red->newState<RunAway>();
    std::unique_ptr<States> next = step(*flight);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->names, States::STATE::IDLE);
    EXPECT_EQ(flight->limit, 0.0f); // reset on exit
}

TEST_F(RunAwayFixture, AFlightPastTheGroundsEdgeReallyFlees) {
    begin();
    agentOf(*red).setDestination({100, 0, 100}); // where it was heading before
    run(10);
    yellow->transform().setPosition({140, 0, 0});
    auto flight = red->newState<RunAway>();
    for (int i = 0; i < 60; ++i) {
        step(*flight);
        yellow->transform().setPosition(red->transform().position() + Vec3(40, 0, 0)); // it follows
        run();
    }
    // Away from the target, not on to its old goal.
    const Vec3 at = red->transform().position();
    EXPECT_LT(at.x, 80.0f);
    EXPECT_LT(std::abs(at.z), 15.0f); // a little drift from where it was heading
}

} // namespace
