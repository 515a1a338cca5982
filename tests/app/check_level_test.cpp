// throng --check-level: a level's error or warnings, its mesh, a bot report and a verdict per
// balance rule; 0 when the level plays, 1 when it can't.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/check_level.h"
#include "app/match_report.h"
#include "level/level_data.h"
#include "rules/teams.h"
#include "support/temp_dir.h"

using namespace throng;

namespace {

struct Checked {
    int code;
    std::string out;
};

// Runs the check in this process with seed 1, so the matches played don't depend on the run. Text
// sent to err is dropped; the tests judge the exit code and out.
Checked check(const std::filesystem::path& file, int matches = 4) {
    Options options;
    options.checkLevel = file;
    options.seed = 1;
    options.report = matches;
    options.jobs = 2;
    std::ostringstream out, err;
    const int code = checkLevel(options, out, err);
    return {code, out.str()};
}

std::size_t linesStarting(const std::string& text, const std::string& start) {
    std::size_t n = 0;
    std::istringstream in(text);
    // With position 0, rfind can match only at the start of the line, and the true or false result
    // adds 1 or 0.
    for (std::string line; std::getline(in, line);) n += line.rfind(start, 0) == 0;
    return n;
}

TEST(CheckLevel, TheShippedArenaPlaysWithATableAndAVerdictPerRule) {
    const Checked c = check(defaultLevelFile());
    EXPECT_EQ(c.code, 0) << c.out;
    EXPECT_EQ(linesStarting(c.out, "warning: "), 0u) << c.out;
    EXPECT_EQ(linesStarting(c.out, "navigation mesh: "), 1u) << c.out;
    EXPECT_EQ(linesStarting(c.out, "report: 4 matches of Arena, seeds 1 to 4"), 1u) << c.out;
    EXPECT_EQ(linesStarting(c.out, "PlayerTeam "), 1u) << c.out;
    // Four matches are too few to judge balance, so a rule may come out either way; only the
    // number of verdicts is fixed. The exit code above must be 0 even if some rule fails.
    EXPECT_EQ(linesStarting(c.out, "meets: ") + linesStarting(c.out, "FAILS: "), 3u) << c.out;
    EXPECT_NE(c.out.find(defaultLevelFile().string() + ": the level plays; it meets "), std::string::npos)
        << c.out;
}

TEST(CheckLevel, AWarningIsALineAndTheLevelStillPlays) {
    test_support::TempDir dir;
    std::ifstream in(defaultLevelFile());
    nlohmann::json level = nlohmann::json::parse(in);
    // One misspelt key is added to a copy of the shipped level, so nothing else can cause the
    // warning. The test below wants that warning as the very first output.
    level["houses"]["leaderLayr"] = 9;
    std::ofstream(dir / "mine.json") << level.dump();
    const Checked c = check(dir / "mine.json", 2);
    EXPECT_EQ(c.code, 0) << c.out;
    EXPECT_EQ(c.out.rfind("warning: " + (dir / "mine.json").string() +
                              ": field 'houses.leaderLayr' is not a level field; did you mean "
                              "'houses.leaderLayer'?\n",
                          0),
              0u)
        << c.out;
}

TEST(CheckLevel, ABrokenLevelSaysWhyAndExitsWithOne) {
    test_support::TempDir dir;
    // Zero is just below the smallest accepted value, 1.
    std::ofstream(dir / "mine.json") << R"({"name": "Mine", "matchSeconds": 0})";
    const Checked c = check(dir / "mine.json");
    EXPECT_EQ(c.code, 1);
    const std::string file = (dir / "mine.json").string();
    // The whole output is compared, so a mesh or report line after the error would fail the test.
    EXPECT_EQ(c.out, "error: " + file + ": field 'matchSeconds': expected a whole number from 1 to 3600\n" +
                         file + ": the level cannot be played\n");
    EXPECT_EQ(check(dir / "missing.json").code, 1);
}

// The rules' bounds belong to the rule: 30 of 100 matches is 30 %, 29 is not.
TEST(CheckLevel, VerdictsAtTheRulesBounds) {
    struct Case {
        int player, lowestRival, highestRival, early;
        bool playerMet, rivalsMet, earlyMet;
    };
    // The first row sits on four bounds at once: player 30, lowest rival 5, highest rival 35 and 5
    // early collapses, all still met. The others step just past a bound: 29 and 61 for the player,
    // 4 and 36 for the rivals, 6 for early collapses. The upper player bound, 60, is met in the
    // third row.
    const Case cases[] = {
        {30, 5, 35, 5, true, true, true},   {29, 5, 35, 0, false, true, true},
        {60, 4, 20, 6, true, false, false}, {61, 10, 36, 0, false, false, true},
        {45, 10, 20, 0, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player);
        BalanceReport r;
        r.matches = 100;
        // The cases are in percent and the report holds fractions, hence the division. GreenTeam's
        // fixed 10 % never lies outside a row's lowest and highest rival, so it can't change the
        // verdict.
        r.teams = {{kPlayerTeam, c.player / 100.0},
                   {"RedTeam", c.lowestRival / 100.0},
                   {"PinkTeam", c.highestRival / 100.0},
                   {"GreenTeam", 0.1}};
        r.collapsedEarly = c.early;
        const auto v = balanceVerdicts(r);
        ASSERT_EQ(v.size(), 3u);
        EXPECT_EQ(v[0].met, c.playerMet);
        EXPECT_EQ(v[1].met, c.rivalsMet) << v[1].measured;
        EXPECT_EQ(v[2].met, c.earlyMet);
    }
    BalanceReport r;
    r.matches = 100;
    r.teams = {{kPlayerTeam, 0.48}, {"PinkTeam", 0.04}, {"GreenTeam", 0.17}};
    r.collapsedEarly = 1;
    EXPECT_EQ(
        verdictLines(balanceVerdicts(r)),
        "meets: the player's team finishes first in 30 to 60 % of matches (48 %)\n"
        "FAILS: every rival finishes first in 5 to 35 % of matches (lowest PinkTeam 4 %, highest GreenTeam "
        "17 %)\n"
        "meets: at most 5 % of matches end by the player's collapse in the first 15 s of play (1 %)\n");
}

// The check and the report count the same early collapses: the first 15 s of play, whatever the clock.
TEST(CheckLevel, AnEarlyCollapseIsOneInTheFirstFifteenSecondsOfPlay) {
    // Counted are the collapses at 14.9, 15.0 and 0.5 s, which makes 3: the bound itself is
    // included. The 15.1 s collapse is too late, and the match of 1.0 s ended by the clock, so its
    // short length doesn't matter.
    std::vector<MatchSummary> s(5);
    s[0].end = MatchEnd::Collapse, s[0].length = 14.9;
    s[1].end = MatchEnd::Collapse, s[1].length = 15.0;
    s[2].end = MatchEnd::Collapse, s[2].length = 15.1;
    s[3].end = MatchEnd::Clock, s[3].length = 1.0;
    s[4].end = MatchEnd::Collapse, s[4].length = 0.5;
    for (auto& m : s) m.crowds = {{kPlayerTeam, 3}};
    const BalanceReport r = buildReport(s, 1, "Early");
    EXPECT_EQ(r.collapsedEarly, 3);
    EXPECT_FALSE(balanceVerdicts(r)[2].met); // 3 of 5 is far above 5 %
}

} // namespace
