#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/match_summary.h"

namespace throng {

// How a level plays over many seeded matches: whether it is tense and fair.
struct TeamReport {
    std::string tag;
    double firstShare = 0.0; // share of matches it finished first
    double meanCrowd = 0.0;  // final crowd
    double medianCrowd = 0.0;
    double housesPerMatch = 0.0;  // captures
    double eliminatedShare = 0.0; // share of matches in which it was eliminated
    double dealtPerMatch = 0.0;   // rivals it eliminated, per match
};

// A collapse this soon after the release leaves the player no chance to play.
inline constexpr double kEarlyCollapse = 15.0;

struct BalanceReport {
    int matches = 0;
    std::uint64_t firstSeed = 0;
    std::string level;
    std::vector<TeamReport> teams; // in the order the summaries list their crowds
    int byClock = 0, byCollapse = 0, byEliminations = 0, unended = 0;
    int collapsedEarly = 0; // matches the player's collapse ended within kEarlyCollapse of play
    double meanLength = 0.0;
};

// Adds up summaries given in seed order; the same summaries give the same report, bit for bit.
BalanceReport buildReport(const std::vector<MatchSummary>& summaries, std::uint64_t firstSeed,
                          const std::string& level);
std::string reportTable(const BalanceReport& report);
nlohmann::ordered_json toJson(const BalanceReport& report);

// The balance rules the shipped levels are held to, each judged on a report: whether the
// level meets it and what was measured, as one line of text.
struct RuleVerdict {
    std::string rule; // "the player's team finishes first in 30 to 60 % of matches"
    bool met = false;
    std::string measured; // "48 %", "PinkTeam 4 %"
};
// Early collapses are the report's own count (kEarlyCollapse of play), whatever the clock.
std::vector<RuleVerdict> balanceVerdicts(const BalanceReport& report);
std::string verdictLines(const std::vector<RuleVerdict>& verdicts);

// Plays matches on seeds first, first + 1, ... over `jobs` threads, each match on its own, and
// returns their summaries in seed order whatever the number of jobs. A match that throws stops
// the run and the error is rethrown here. Progress lines go to `progress` when given.
using PlayOne = std::function<MatchSummary(std::uint64_t seed)>;
std::vector<MatchSummary> playMatches(int count, std::uint64_t first, int jobs, const PlayOne& play,
                                      std::ostream* progress);

} // namespace throng
