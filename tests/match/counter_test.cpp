#include "match/match_scene.h"

namespace throng::test {
namespace {

// The end actions ran: leaderboard hidden, results shown, player out of play.
void expectEnded(MatchScene& m) {
    EXPECT_FALSE(m.inGameScore->activeSelf());
    EXPECT_TRUE(m.pointsTable->activeSelf());
    EXPECT_FALSE(m.player->activeSelf());
}
void expectRunning(MatchScene& m) {
    EXPECT_TRUE(m.inGameScore->activeSelf());
    EXPECT_FALSE(m.pointsTable->activeSelf());
    EXPECT_TRUE(m.player->activeSelf());
}

TEST_F(MatchScene, ClockOfThreeShowsEachSecondAndEndsOnTheTickThatShowsZero) {
    clockStart = 3;
    startLevel();
    const char* shown[] = {"2", "1", "0"};
    for (int s = 1; s <= 3; ++s) {
        SCOPED_TRACE("second " + std::to_string(s));
        runToSecond(s - 1.0 / 60.0);
        EXPECT_EQ(clockText->text, s == 1 ? "--" : shown[s - 2]);
        expectRunning(*this);
        runToSecond(s);
        EXPECT_EQ(clockText->text, shown[s - 1]);
    }
    expectEnded(*this);
    EXPECT_EQ(ctx->log.count("True"), 1u);
    runToSecond(6);
    EXPECT_EQ(clockText->text, "0");
    EXPECT_EQ(ctx->log.count("True"), 1u);
}

TEST_F(MatchScene, ClockStartingAtZeroOrBelowNeverShowsAndNeverEnds) {
    for (int start : {0, -2}) {
        SCOPED_TRACE("start " + std::to_string(start));
        clockStart = start;
        startLevel();
        frames(5 * 60);
        EXPECT_EQ(clockText->text, "--");
        EXPECT_EQ(clock->_myTime, start);
        expectRunning(*this);
    }
}

TEST_F(MatchScene, ClockSetToZeroMidSecondEndsAtTheNextTickShowingZero) {
    startLevel();
    runToSecond(10.4);
    EXPECT_EQ(clockText->text, "40");
    clock->_myTime = 0;
    runToSecond(10.7);
    clock->_myTime = 0; // a second write before the tick changes nothing
    runToSecond(11.0 - 1.0 / 60.0);
    expectRunning(*this);
    runToSecond(11.0);
    // The clock's value goes on to -1 (the closing line reads it); the text stops at 0.
    EXPECT_EQ(clock->_myTime, -1);
    EXPECT_EQ(clockText->text, "0");
    expectEnded(*this);
    EXPECT_EQ(ctx->log.count("True"), 1u);

    clock->_myTime = 0; // after the end: no effect
    runToSecond(15.0);
    EXPECT_EQ(clockText->text, "0");
    EXPECT_EQ(ctx->log.count("True"), 1u);
    EXPECT_EQ(ctx->log.count("False"), 0u);
}

} // namespace
} // namespace throng::test
