/*
 * Drives a rival's chase and attack by hand and checks when each gives way to another state. A
 * case sets the crowd sizes, aims red at a target, makes the state with newState and calls step on
 * it. The step returns null while the state stays and the successor once it leaves. Crowd size,
 * the chase clock and the distance to the target decide the outcome, so each case holds the other
 * two where they cannot interfere.
 */
#include <gtest/gtest.h>

#include "opponents/opponent_fixture.h"
#include "opponents/persue.h"
#include "rules/teams.h"

using namespace throng;
using namespace throng::test;

namespace {

// The red rival at (100, 0, 0) chasing a yellow rival or the player's leader.
struct PersueFixture : OpponentFixture {
    Ai* red = nullptr;
    Ai* yellow = nullptr;

    void SetUp() override {
        withPlayer();
        red = &rival(kRed, {100, 0, 0});
        yellow = &rival(kYellow, {120, 0, 0});
        run();
    }
    // crowdOf changes the members, but the crowd fields follow only when a frame has run, so the
    // counts are checked after run. The assertions stop a case from being judged on sizes it did
    // not get.
    void crowds(int ours, int theirs) {
        crowdOf(*red, ours);
        crowdOf(*yellow, theirs);
        run();
        ASSERT_EQ(red->crowd, ours);
        ASSERT_EQ(yellow->crowd, theirs);
    }
    std::size_t active(const char* tag) const { return scene.countWithTag(tag); }
};

TEST_F(PersueFixture, ATargetBelowFiveIsEliminatedWithItsCrowdWhereverItStands) {
    const struct {
        int theirs;
        bool eliminated;
    } cases[] = {{5, false}, {4, true}};
    // The surviving row must come first: the second row deactivates yellow and its crowd, which
    // would leave no live target for a later row.
    for (const auto& c : cases) {
        crowds(9, c.theirs);
        // About 291 from red's starting place, while sight ends at 45, so the elimination cannot
        // depend on seeing the target.
        yellow->transform().setPosition({-150, 0, -150}); // far beyond sight
        aim(*red, yellow->gameObject());
        auto chase = red->newState<Persue>();
        std::unique_ptr<States> next = step(*chase);
        EXPECT_EQ(chase->count, c.theirs);
        if (!c.eliminated) {
            EXPECT_EQ(next, nullptr);
            EXPECT_TRUE(yellow->gameObject().activeSelf());
            continue;
        }
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->names, States::STATE::PATROL);
        EXPECT_FALSE(yellow->gameObject().activeSelf());
        // Zero active objects with the tag means the members went too, not just their leader.
        EXPECT_EQ(active(kYellowTeam), 0u);
        EXPECT_EQ(ctx->log.count("exiting from follow"), 1u);
        EXPECT_EQ(yellow->killMessage->text, "YellowTeam Destroyed ");
    }
}

TEST_F(PersueFixture, EqualCrowdsFleeOneMoreKeepsChasing) {
    aim(*red, yellow->gameObject());
    // A tie counts as too strong: 7 against 7 flees on the first step, 8 against 7 stays.
    crowds(7, 7);
    auto equal = red->newState<Persue>();
    std::unique_ptr<States> next = step(*equal);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->names, States::STATE::RUNAWAY);

    crowds(8, 7);
    auto larger = red->newState<Persue>();
    EXPECT_EQ(step(*larger), nullptr);
    // The second step no longer enters the state, so the plain update has to keep the chase as
    // well.
    EXPECT_EQ(step(*larger), nullptr);
}

TEST_F(PersueFixture, MakingAChaseSetsItsSpeedAndEnterTheDestination) {
    aim(*red, yellow->gameObject());
    crowds(8, 6);
    NavMeshAgent& agent = agentOf(*red);
    // Both values differ from what a chase uses. They are checked before any step, which shows
    // that making the state already writes them.
    agent.isStopped = true;
    agent.speed = 38.0f;
    auto chase = red->newState<Persue>();
    EXPECT_EQ(agent.speed, 28.0f);
    EXPECT_FALSE(agent.isStopped);
    EXPECT_EQ(ctx->log.count("PURSUE"), 1u);
    // Without the reset on entry this would read about 5.42 after the step instead of 0.42.
    red->clockt = 5.0f;
    step(*chase);
    EXPECT_EQ(red->myDesination.get(), &yellow->gameObject());
    EXPECT_EQ(red->myState, Ai::CurrentState::Pursure);
    EXPECT_FLOAT_EQ(red->clockt, 25.0f / 60.0f); // reset on entry, then one frame of the clock
}

TEST_F(PersueFixture, TheDestinationFollowsTheTargetEveryFrame) {
    aim(*red, yellow->gameObject());
    crowds(8, 6);
    auto chase = red->newState<Persue>();
    for (const Vec3 at : {Vec3(120, 0, 0), Vec3(125, 0, 10), Vec3(90, 0, -20)}) {
        yellow->transform().setPosition(at);
        step(*chase);
        EXPECT_EQ(agentOf(*red).destination(), at);
    }
}

TEST_F(PersueFixture, ChasingThePlayerGivesWayToPatrolOnceTheClockPasses2) {
    crowds(9, 6);
    red->transform().setPosition({20, 0, 0});
    aim(*red, *leader);
    // Red's 9 against 7 rules out flight, and 7 is not below five, so only the clock can end this
    // chase.
    ASSERT_EQ(pb->crowd, 7);
    auto chase = red->newState<Persue>();
    // 25 per second: 1.67 after four frames, 2.08 after five.
    for (int frame = 1; frame <= 4; ++frame) EXPECT_EQ(step(*chase), nullptr) << frame;
    std::unique_ptr<States> next = step(*chase);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->names, States::STATE::PATROL);
    EXPECT_EQ(ctx->log.count("playerPTeamMaster"), 1u);
    // The new destination is in place before the patrol state has been stepped once.
    EXPECT_EQ(red->myDesination.get(), slots.front());
    EXPECT_TRUE(leader->activeSelf());
}

TEST_F(PersueFixture, AnEqualPlayerCrowdWhenTheClockRunsOutStillMeansFlight) {
    crowds(8, 6);
    aim(*red, *leader);
    auto chase = red->newState<Persue>();
    for (int frame = 1; frame <= 4; ++frame) ASSERT_EQ(step(*chase), nullptr);
    // On the fifth frame two exits apply at once: the clock reaches 2.08 and the crowds stand 7
    // against 7. Flight wins. The field is written directly, with no frame in between to count the
    // members again.
    red->crowd = 7; // one of ours converted: as large as the player's now
    std::unique_ptr<States> next = step(*chase);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->names, States::STATE::RUNAWAY);
}

TEST_F(PersueFixture, APlayerBelowFiveLosesItsLeaderAndWholeCrowd) {
    crowds(9, 6);
    playerCrowdOf(4);
    run();
    ASSERT_EQ(pb->crowd, 4);
    aim(*red, *leader);
    auto chase = red->newState<Persue>();
    // A single step puts the clock at only 0.42, so this patrol comes from the elimination and not
    // from the clock running out.
    std::unique_ptr<States> next = step(*chase);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->names, States::STATE::PATROL);
    EXPECT_FALSE(leader->activeSelf());
    EXPECT_EQ(active(kPlayerTeam), 0u);
}

TEST_F(PersueFixture, AttackTurnsTowardsItsFirstTargetUntilItIsOutOfReach) {
    // About 0.32 away, inside the attack reach of 0.5.
    yellow->transform().setPosition({100.3f, 0, 0.1f});
    aim(*red, yellow->gameObject());
    auto attack = red->newState<Attack>();
    EXPECT_EQ(attack->rotationSpeed, 2.0f);
    const Vec3 before = red->transform().forward();
    EXPECT_EQ(step(*attack), nullptr);
    EXPECT_TRUE(agentOf(*red).isStopped);
    const Vec3 after = red->transform().forward();
    EXPECT_GT(after.x, before.x); // turned towards +x, where the target stands
    // Exactly 0.5 is already out of reach because the comparison is strict.
    yellow->transform().setPosition({100.5f, 0, 0});
    std::unique_ptr<States> next = step(*attack);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->names, States::STATE::IDLE);
}

} // namespace
