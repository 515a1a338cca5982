/*
 * Exercises an opponent's leader in a running scene: each frame it counts the objects with its
 * team tag, itself included, steers the members to their slots, and is eliminated with them when
 * only two are left. Tests set up a crowd, run frames and then read the leader's fields, so a
 * change to the crowd shows in `crowd` only after a run. The rest covers starting crowds, the kill
 * message, the choice of target, and values refreshed with time.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "crowd/follower.h"
#include "hud/in_game_score_list.h"
#include "opponents/idle.h"
#include "opponents/opponent_fixture.h"
#include "rules/teams.h"

using namespace throng;
using namespace throng::test;

namespace {

struct AiFixture : OpponentFixture {
    Ai* red = nullptr;

    void SetUp() override {
        withPlayer();
        red = &rival(kRed, {100, 0, 0});
    }
    std::vector<GameObject*> members(const Ai& ai) const {
        std::vector<GameObject*> out;
        // The leader has the same tag and is left out here, whereas `crowd` counts it: a crowd of
        // 2 gives a list of one.
        for (GameObject* go : scene.findWithTag(ai.teamTag))
            if (go != &ai.gameObject()) out.push_back(go);
        return out;
    }
};

TEST_F(AiFixture, ACrowdOfThreeSurvivesTwoIsEliminatedWithItsMembers) {
    run();
    crowdOf(*red, 3);
    run();
    EXPECT_EQ(red->crowd, 3);
    EXPECT_TRUE(red->gameObject().activeSelf());

    crowdOf(*red, 2);
    // Collected before the run, since an eliminated crowd no longer turns up under its tag.
    const std::vector<GameObject*> last = members(*red);
    ASSERT_EQ(last.size(), 1u);
    run();
    EXPECT_EQ(red->crowd, 2);
    EXPECT_FALSE(red->gameObject().activeSelf());
    EXPECT_FALSE(last.front()->activeSelf());
    EXPECT_EQ(scene.countWithTag(kRedTeam), 0u);
}

TEST_F(AiFixture, WithoutTheCrowdStepTheCountStaysAndNobodyIsEliminated) {
    run();
    crowdOf(*red, 6);
    run();
    ASSERT_EQ(red->crowd, 6);
    // Two is a count that would eliminate the crowd if it were taken. First followerAI is off,
    // then it is on with ISAddToCrowd set; either way the old 6 must stand.
    for (int way = 0; way < 2; ++way) {
        red->followerAI = way == 0 ? false : true;
        red->ISAddToCrowd = way == 1;
        crowdOf(*red, 2);
        run();
        EXPECT_EQ(red->crowd, 6) << way;
        EXPECT_TRUE(red->gameObject().activeSelf()) << way;
    }
}

TEST_F(AiFixture, EveryMemberIsSentToItsSlotOnTheTeamsLayerAndLook) {
    run();
    crowdOf(*red, 6);
    // One member answers to the leader's name: it is counted, never steered.
    GameObject& namesake = *members(*red).back();
    namesake.setName(kAiRed);
    run();
    ASSERT_EQ(red->crowd, 6);
    for (std::size_t i = 0; i < red->totalCrowd.size(); ++i) {
        GameObject& m = *red->totalCrowd[i];
        Follower* f = m.getComponent<Follower>();
        if (!f) continue; // the leader
        if (&m == &namesake) {
            EXPECT_EQ(f->master.get(), nullptr);
            continue;
        }
        EXPECT_EQ(f->myCrowd, 6);
        EXPECT_EQ(f->master.get(), &red->transform());
        EXPECT_EQ(f->target.get(), &red->followerTarget[i]->transform()) << i;
        EXPECT_EQ(f->myColor->material().mainTexture, red->myTexture);
        EXPECT_EQ(m.layer(), red->TeamLayer);
        EXPECT_EQ(m.getComponent<NavMeshAgent>()->speed, 35.0f);
        EXPECT_EQ(m.getComponent<NavMeshAgent>()->destination(),
                  red->followerTarget[i]->transform().position());
    }
}

TEST_F(AiFixture, TheLeaderRuns38AfterAFrameWhoseStateSetItsSpeed) {
    Ai& yellow = rival(kYellow, {120, 0, 0});
    run();
    crowdOf(*red, 6);
    crowdOf(yellow, 6);
    run();
    aim(*red, yellow.gameObject());
    red->beginState(red->newState<Idle>());
    red->startGame = true;
    run(); // Idle sees an equal crowd and makes a RunAway, whose constructor sets 28
    ASSERT_EQ(red->state()->names, States::STATE::RUNAWAY);
    EXPECT_EQ(ctx->log.count("RUNAWAYRedTeam"), 1u);
    // The state's 28 is overwritten in the same frame, so the leader's own 38 must be written
    // after the state has run.
    EXPECT_EQ(agentOf(*red).speed, 38.0f);
}

TEST_F(AiFixture, MembersBeyondTheLastSlotAreCountedAndKeepTheirWay) {
    OpponentSetup setup{"Ai_Few", "FewTeam", {9, 9, 9, 255}, {-100, 0, 0}};
    setup.slots = 3;
    Ai& few = buildOpponent(scene, setup);
    scene.birth();
    run();
    ASSERT_EQ(few.crowd, 4); // the leader and one starting member per slot
    for (int i = 0; i < 6; ++i) spawn({-100.0f + i, 0, 5}, std::string("FewTeam"));
    run(30);
    EXPECT_EQ(few.crowd, 10);
    EXPECT_TRUE(few.gameObject().activeSelf());
    // The leader comes first in the tag search; members past the slots keep heading for
    // where they were made.
    for (std::size_t i = 1; i < few.totalCrowd.size(); ++i) {
        const Follower& f = *few.totalCrowd[i]->getComponent<Follower>();
        EXPECT_EQ(f.myCrowd, 10);
        // Slots go by crowd index and the leader uses up index 0, so three slots serve only
        // members 1 and 2.
        if (i < 3) {
            EXPECT_EQ(f.target.get(), &few.followerTarget[i]->transform()) << i;
        } else if (i > 3) { // the one at 3 was made at the last slot
            EXPECT_EQ(f.target->gameObject().name(), "SpawnPoint") << i;
        }
    }
}

// Twenty rivals of their own teams draw their starting crowds from the stored player crowd.
TEST(AiStartingCrowd, AroundTheStoredPlayerCrowd) {
    const struct {
        int stored;
        int lowest, highest; // spawned members, inclusive
    } cases[] = {{7, 5, 8},
                 {0, 0, 0} /* at most one, eliminated at once */,
                 {-5, 0, 0},
                 {INT_MAX, 12, 12},
                 {INT_MIN, 0, 0}};
    for (const auto& c : cases) {
        // Widening before the addition keeps INT_MAX + 11 from overflowing, and a negative value
        // wraps in unsigned arithmetic: -5 gives 6. Each case thus passes a fixed number of its
        // own.
        auto ctx = Context::inMemory(static_cast<std::uint64_t>(c.stored) + 11);
        Scene scene(*ctx);
        MemberSettings settings;
        scene.createObject(kSpawnManger).addComponent<SpawnManger>().enemyPrefab = memberTemplate(&settings);
        ctx->store.setInt("PlayerAmount", c.stored);
        std::vector<Ai*> rivals;
        for (int i = 0; i < 20; ++i) {
            OpponentSetup setup{
                "Ai_" + std::to_string(i), "Team" + std::to_string(i), {0, 0, 0, 255}, Vec3(20.0f * i, 0, 0)};
            // Twelve slots are more than a stored 7 can fill, and INT_MAX fills them exactly.
            setup.slots = 12;
            rivals.push_back(&buildOpponent(scene, setup));
        }
        scene.birth();
        scene.tick(1.0f / 60.0f);
        std::set<int> seen;
        for (Ai* ai : rivals) {
            // An active leader is counted under the tag and has to come off: 7 tagged means 6
            // spawned. An eliminated one is inactive and already missing from the count.
            const int spawned =
                static_cast<int>(scene.countWithTag(ai->teamTag)) - (ai->gameObject().activeSelf() ? 1 : 0);
            EXPECT_GE(spawned, c.lowest) << c.stored;
            EXPECT_LE(spawned, c.highest) << c.stored;
            seen.insert(spawned);
        }
        // All four sizes must turn up among the twenty rivals, so the ends of the range are
        // reached and not merely respected.
        if (c.stored == 7) {
            EXPECT_EQ(seen, (std::set<int>{5, 6, 7, 8}));
        }
    }
}

TEST_F(AiFixture, TheKillMessageNamesTheTeamInItsColourOnce) {
    OpponentSetup setup{"Ai_Pale", "PaleTeam", {10, 200, 30, 40}, {-100, 0, 0}};
    Ai& pale = buildOpponent(scene, setup);
    giveMarkers(pale);
    scene.birth();
    run();
    ASSERT_TRUE(pale.killMessage);
    GameObject& message = pale.killMessage->gameObject();
    EXPECT_FALSE(message.activeSelf());
    // Lit first, so that finding it dark below proves the elimination switched it off.
    pale.crown->setActive(true);

    pale.gameObject().setActive(false);
    EXPECT_TRUE(message.activeSelf());
    EXPECT_EQ(pale.killMessage->text, "PaleTeam Destroyed ");
    // The team's alpha of 40 is replaced by 255, so the message is opaque.
    EXPECT_EQ(pale.killMessage->color, (Color32{10, 200, 30, 255}.toColor()));
    EXPECT_FALSE(pale.indicator->activeSelf());
    EXPECT_FALSE(pale.crown->activeSelf());
    EXPECT_FALSE(pale.ui->activeSelf());

    // Marks the text, so a second announcement would show up as a rewrite.
    pale.killMessage->text = "read";
    message.setActive(false);
    pale.gameObject().setActive(true);
    pale.gameObject().setActive(false);
    EXPECT_EQ(pale.killMessage->text, "read");
    EXPECT_FALSE(message.activeSelf());
}

TEST_F(AiFixture, TheTargetIsTheNearestActiveOtherLeaderTheEarlierOnATie) {
    Ai& yellow = rival(kYellow, {110, 0, 0});
    Ai& green = rival(kGreen, {90, 0, 0});
    Ai& black = rival(kBlack, {100, 0, 5});
    run();
    // Red stands at distance 0 and black at 5, and both must be passed over: one is the searcher,
    // the other gets switched off. Yellow wins the tie at 10 because it is listed before green.
    red->enemies = {&red->gameObject(), &black.gameObject(), &yellow.gameObject(), &green.gameObject(),
                    leader};
    black.gameObject().setActive(false);
    red->RefreshEnemiesList();
    EXPECT_EQ(red->player.get(), &yellow.transform()); // yellow and green both 10 away

    yellow.gameObject().setActive(false);
    green.gameObject().setActive(false);
    leader->setActive(false);
    red->RefreshEnemiesList(); // nobody left: the last target stays
    EXPECT_EQ(red->player.get(), &yellow.transform());
}

TEST_F(AiFixture, TheRefreshShowsTheIndicatorOnceTheMatchHasStarted) {
    Ai& yellow = rival(kYellow, {130, 0, 0});
    link({red, &yellow});
    run();
    // The target is picked before the start as well; the indicator is what waits for startGame.
    EXPECT_FALSE(red->indicator->activeSelf());
    EXPECT_EQ(red->player.get(), &yellow.transform());
    yellow.transform().setPosition({100, 0, -190}); // now the player's leader is nearer
    red->startGame = true;
    runSeconds(0.1f);
    EXPECT_TRUE(red->indicator->activeSelf());
    EXPECT_EQ(red->player.get(), &leader->transform());
}

TEST_F(AiFixture, TopSoreFollowsTheLeaderboardsHighestScoreEveryFrame) {
    auto& board = scene.createObject("Leaderboard").addComponent<InGameScoreList>();
    red->forHiScore = &board;
    run();
    // The last value falls from 40 to 3, so `topSore` must be copied and not kept as a running
    // maximum.
    for (int highest : {12, 40, 3}) {
        board.highestScore = highest;
        run();
        EXPECT_EQ(red->topSore, highest);
    }
    red->forHiScore = nullptr; // a scene without a leaderboard keeps the last copy
    run();
    EXPECT_EQ(red->topSore, 3);
}

TEST_F(AiFixture, ThePursuitClockRuns25PerSecond) {
    run();
    red->clockt = 1.0f;
    red->Clock();
    // One call adds 25 times the frame time: 25 / 60 is about 0.417, taking the clock from 1 to
    // about 1.417.
    EXPECT_FLOAT_EQ(red->clockt, 1.0f + 25.0f / 60.0f);
}

} // namespace
