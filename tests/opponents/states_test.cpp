/*
 * Pins down what the rivals' states share: the tests for sight, reach and crowd size, and the
 * cycle of Enter, Update and Exit that step runs them through. The comparison cases question a
 * state directly, the cycle cases step a recording state, and the idle cases let run drive the
 * state that red holds itself. A state keeps the target its controller had when the state was
 * made, so sight depends on aiming before newState. The crowd comparison follows the controller's
 * current target instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "opponents/idle.h"
#include "opponents/opponent_fixture.h"
#include "opponents/patrol.h"
#include "opponents/run_away.h"

using namespace throng;
using namespace throng::test;

namespace {

// Records the cycle Process runs it through; optionally leaves from its Enter.
struct Probe : States {
    // Passes on whatever newState hands to a state's constructor, so the probe need not repeat
    // that parameter list.
    template <class... Args>
    explicit Probe(Args&&... args) : States(std::forward<Args>(args)...) {}

    // Belongs to the test and must outlive the stepping. Set it before the first step, since each
    // override writes through it.
    std::vector<std::string>* calls = nullptr;
    bool leaveInEnter = false;

    void Enter() override {
        calls->push_back("Enter");
        // Takes the place of the base Enter, so the stage never reaches UPDATE and the same step
        // goes on to Exit.
        if (leaveInEnter)
            handOver<Idle>();
        else
            States::Enter();
    }
    void Update() override {
        calls->push_back("Update");
        States::Update();
    }
    void Exit() override {
        calls->push_back("Exit");
        States::Exit();
    }
};

// A red rival at (100, 0, 0) and a yellow one as its target.
struct StatesFixture : OpponentFixture {
    Ai* red = nullptr;
    Ai* yellow = nullptr;

    void SetUp() override {
        withPlayer();
        red = &rival(kRed, {100, 0, 0});
        yellow = &rival(kYellow, {150, 0, 0});
        run();
        aim(*red, yellow->gameObject());
    }
};

TEST_F(StatesFixture, SightEndsJustShortOf45) {
    const struct {
        float apart;
        bool seen;
    } cases[] = {{45.0f, false}, {44.99f, true}, {0.0f, true}, {80.0f, false}};
    auto state = red->newState<Idle>();
    for (const auto& c : cases) {
        yellow->transform().setPosition({100.0f + c.apart, 0, 0});
        // Preset to the opposite of the expected answer, so the check below passes only if
        // CanSeePlayer writes the flag both ways.
        red->canSeeEnemy = !c.seen;
        EXPECT_EQ(state->CanSeePlayer(), c.seen) << c.apart;
        EXPECT_EQ(red->canSeeEnemy, c.seen) << c.apart;
    }
}

TEST_F(StatesFixture, WithoutAFirstTargetNothingIsEverSeen) {
    red->player = nullptr;
    auto state = red->newState<Idle>(); // made while the controller had no target
    aim(*red, yellow->gameObject());
    yellow->transform().setPosition({101, 0, 0});
    // Yellow is one unit away and the flag starts true, so the call has to clear it even though
    // the state has no target of its own.
    red->canSeeEnemy = true;
    EXPECT_FALSE(state->CanSeePlayer());
    EXPECT_FALSE(red->canSeeEnemy);
}

TEST_F(StatesFixture, AttackRangeIsStrictlyBelowHalfAUnit) {
    auto state = red->newState<Idle>();
    yellow->transform().setPosition({100.5f, 0, 0});
    EXPECT_FALSE(state->CanAttackPlayer());
    yellow->transform().setPosition({100.49f, 0, 0});
    EXPECT_TRUE(state->CanAttackPlayer());
}

TEST_F(StatesFixture, TargetCrowdAtLeastOursCounts) {
    const struct {
        int ours, theirs;
        bool atLeast;
    } cases[] = {{6, 6, true}, {6, 7, true}, {7, 6, false}};
    auto state = red->newState<Idle>();
    // The crowd fields are written directly and no frame runs in the loop, so nothing counts the
    // members again.
    for (const auto& c : cases) {
        red->crowd = c.ours;
        yellow->crowd = c.theirs;
        EXPECT_EQ(state->PlayerCrowdCount(), c.atLeast) << c.ours << " against " << c.theirs;
    }
    // The player's leader is judged by its crowd component's count.
    aim(*red, *leader);
    red->crowd = 8;
    pb->crowd = 8;
    // The state was made with yellow as its target, and yellow was left at 6. Comparing that with
    // 8 would give false, so true shows that the leader's count is used.
    EXPECT_TRUE(state->PlayerCrowdCount());
    pb->crowd = 7;
    EXPECT_FALSE(state->PlayerCrowdCount());
}

TEST_F(StatesFixture, FirstProcessRunsEnterThenUpdateAndKeepsTheState) {
    std::vector<std::string> calls;
    auto probe = red->newState<Probe>();
    probe->calls = &calls;
    // One step covers two stages: Enter moves the stage on to UPDATE and the same call then
    // updates. Later steps begin at Update.
    EXPECT_EQ(step(*probe), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"Enter", "Update"}));
    EXPECT_EQ(probe->currentStage(), States::EVENT::UPDATE);
    EXPECT_EQ(step(*probe), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"Enter", "Update", "Update"}));
}

TEST_F(StatesFixture, AnEnterThatLeavesHandsOverInTheSameCall) {
    std::vector<std::string> calls;
    auto probe = red->newState<Probe>();
    probe->calls = &calls;
    probe->leaveInEnter = true;
    std::unique_ptr<States> next = step(*probe);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->names, States::STATE::IDLE);
    // The successor is only made here. Its own Enter waits for its first step.
    EXPECT_EQ(next->currentStage(), States::EVENT::ENTER);
    EXPECT_EQ(calls, (std::vector<std::string>{"Enter", "Exit"}));
    EXPECT_EQ(probe->successor(), nullptr); // handed over, not kept
}

TEST_F(StatesFixture, SuccessorsCarryTheFirstStatesValues) {
    auto probe = red->newState<Probe>();
    std::vector<std::string> calls;
    probe->calls = &calls;
    probe->leaveInEnter = true;
    aim(*red, *leader); // a later target change is not the first target
    std::unique_ptr<States> next = step(*probe);
    // The value comes from the state handing over, not from the controller, whose target is the
    // leader by now.
    EXPECT_EQ(next->player.get(), &yellow->transform());
    EXPECT_EQ(next->tColor, red->myColor);
    EXPECT_EQ(next->aiChar, red->myTexture);
    EXPECT_EQ(next->houseColor, red->houseTexture);
    EXPECT_EQ(next->selectdG, red->SelectdGround);
}

TEST_F(StatesFixture, IdleWaitsForTheStartThenLeavesOnItsFirstFrame) {
    const States* first = red->state();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->names, States::STATE::IDLE);
    // Cleared after the state has entered, as markers: a second Enter would show up as a changed
    // value within the ten frames.
    red->myDesination = nullptr;
    red->followerAI = false;
    run(10);
    // Entered once, then only waiting: the same object, nothing set again.
    EXPECT_EQ(red->state(), first);
    EXPECT_EQ(red->myDesination.get(), nullptr);
    EXPECT_FALSE(red->followerAI);
    EXPECT_EQ(red->myState, Ai::CurrentState::Idle);

    yellow->transform().setPosition({300, 0, 0}); // out of sight
    red->startGame = true;
    // This frame replaces the state object, so red->state() is read afresh below and first must
    // not be used any more.
    run();
    ASSERT_NE(red->state(), nullptr);
    EXPECT_EQ(red->state()->names, States::STATE::PATROL);
}

TEST_F(StatesFixture, IdleFleesFromATargetAtLeastAsLargeAndPatrolsOtherwise) {
    const struct {
        int ours, theirs;
        States::STATE next;
    } cases[] = {
        {6, 6, States::STATE::RUNAWAY}, {6, 9, States::STATE::RUNAWAY}, {7, 6, States::STATE::PATROL}};
    for (const auto& c : cases) {
        crowdOf(*red, c.ours);
        crowdOf(*yellow, c.theirs);
        // 30 apart is within the sight of 45, so the crowd sizes decide. The place is set again
        // each round.
        yellow->transform().setPosition({130, 0, 0});
        // The round before ended in another state, so each one begins with a new Idle.
        red->beginState(red->newState<Idle>());
        // Must be off before the counting frame. Otherwise Idle would leave in that frame, judging
        // by the counts of the round before.
        red->startGame = false;
        run(); // the crowds are counted
        ASSERT_EQ(red->crowd, c.ours);
        ASSERT_EQ(yellow->crowd, c.theirs);
        red->startGame = true;
        run();
        ASSERT_NE(red->state(), nullptr);
        EXPECT_EQ(red->state()->names, c.next) << c.ours << " against " << c.theirs;
    }
}

} // namespace
