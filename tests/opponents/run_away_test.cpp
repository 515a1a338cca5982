#include <gtest/gtest.h>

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
        {{130, 0, 0}, {-200, 0, 0}}, // 30 away: 300 beyond the leader
        {{100, 0, 20}, {100, 0, -200}},
        {{100, 0, 0}, {100, 0, 0}}, // on the same spot: nowhere to run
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
    EXPECT_EQ(ctx->log.count("via"), 3u);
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

} // namespace
