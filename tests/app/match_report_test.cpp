/*
 * Tests how matches are spread over jobs and added up into a balance report, with a cheap function
 * in place of real play. playMatches calls that function once per seed and returns the summaries
 * in seed order; buildReport turns them into figures per team, which are printed as a table or as
 * JSON.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "app/match_report.h"

using namespace throng;

namespace {

// A stand-in for a played match: everything drawn from the seed alone.
MatchSummary fakeMatch(std::uint64_t seed) {
    MatchSummary s;
    s.seed = seed;
    // Seed 4 gives the player 12 and red 20 % 11 = 9, so the player comes first.
    const int player = static_cast<int>(seed % 7) * 3;
    const int red = static_cast<int>((seed * 5) % 11);
    s.crowds = {{"PlayerTeam", player}, {"RedTeam", red}};
    s.results = {{1, player > red ? "PlayerTeam" : "RedTeam", std::max(player, red), 0}};
    s.captures = {{"PlayerTeam", static_cast<int>(seed % 3)}};
    // Multiples of four are even, so a match with an elimination also ends by Collapse below.
    if (seed % 4 == 0) {
        s.eliminated = {"RedTeam"};
        s.eliminationsDealt = {{"PlayerTeam", 1}};
    }
    s.end = seed % 2 ? MatchEnd::Clock : MatchEnd::Collapse;
    s.length = 40.0 + static_cast<double>(seed % 10) / 3.0;
    return s;
}

TEST(MatchReport, SameTableWhateverTheNumberOfJobs) {
    const auto one = playMatches(23, 100, 1, fakeMatch, nullptr);
    const auto four = playMatches(23, 100, 4, fakeMatch, nullptr);
    ASSERT_EQ(one.size(), 23u);
    // Seeds run from 100 to 122 by position, which gives the four-job run a fixed order to match.
    for (std::size_t i = 0; i < one.size(); ++i) EXPECT_EQ(one[i].seed, 100 + i);
    const auto a = buildReport(one, 100, "arena.json"), b = buildReport(four, 100, "arena.json");
    EXPECT_EQ(reportTable(a), reportTable(b));
    EXPECT_EQ(toJson(a).dump(), toJson(b).dump());
}

TEST(MatchReport, AddsUpTheMatches) {
    std::vector<MatchSummary> s;
    for (std::uint64_t seed : {1, 2, 3, 4}) s.push_back(fakeMatch(seed));
    const BalanceReport r = buildReport(s, 1, "arena.json");
    ASSERT_EQ(r.teams.size(), 2u);
    const TeamReport& player = r.teams[0];
    EXPECT_EQ(player.tag, "PlayerTeam");
    // Player crowds 3, 6, 9, 12 against red 5, 10, 4, 9.
    EXPECT_DOUBLE_EQ(player.meanCrowd, 7.5);
    // With an even number of matches the median is the mean of the middle two, (6 + 9) / 2.
    EXPECT_DOUBLE_EQ(player.medianCrowd, 7.5);
    // The player leads on seeds 3 (9 to 4) and 4 (12 to 9), two matches of four.
    EXPECT_DOUBLE_EQ(player.firstShare, 0.5);
    EXPECT_DOUBLE_EQ(player.housesPerMatch, (1 + 2 + 0 + 1) / 4.0);
    // Only seed 4 has an elimination, hence 1 / 4 here and for red's eliminated share.
    EXPECT_DOUBLE_EQ(player.dealtPerMatch, 0.25);
    EXPECT_DOUBLE_EQ(r.teams[1].eliminatedShare, 0.25);
    EXPECT_EQ(r.byClock, 2);
    EXPECT_EQ(r.byCollapse, 2);
    const std::string table = reportTable(r);
    EXPECT_NE(table.find("report: 4 matches of arena.json, seeds 1 to 4"), std::string::npos) << table;
    EXPECT_NE(table.find("ended by the clock 50 %"), std::string::npos) << table;
}

TEST(MatchReport, AFailedMatchFailsTheRun) {
    const PlayOne play = [](std::uint64_t seed) {
        if (seed == 7) throw std::runtime_error("level broke on seed 7");
        return fakeMatch(seed);
    };
    std::ostringstream progress;
    try {
        // Seeds 0 to 11 include the failing 7, whose exception must reach this caller with its
        // text unchanged.
        playMatches(12, 0, 3, play, &progress);
        FAIL() << "a failed match went unreported";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "level broke on seed 7");
    }
}

} // namespace
