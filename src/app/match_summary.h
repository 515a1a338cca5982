#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace throng {

// How a match ended.
enum class MatchEnd { Clock, Collapse, Eliminations, None };
const char* matchEndName(MatchEnd end);

struct ResultsLine {
    int rank = 0;
    std::string team; // team tag
    int crowd = 0;
    int coins = 0;
};

// What one finished match leaves behind: what --summary writes per match and what the balance
// report adds up.
struct MatchSummary {
    int match = 1;
    std::uint64_t seed = 0;
    std::vector<std::pair<std::string, int>> crowds; // team tag -> final crowd, in team order
    std::vector<ResultsLine> results;                // the results table's rows, in order
    int award = 0;                                   // coins paid
    bool passed = false;
    std::vector<std::pair<std::string, std::optional<std::string>>>
        houses;                                        // name -> owner tag, none when grey
    std::vector<std::string> eliminated;               // team tags, in order of elimination
    std::vector<std::pair<std::string, int>> settings; // stored key -> value after the collect
    // For the report.
    MatchEnd end = MatchEnd::None;
    double length = 0.0;                                        // game seconds from release to the end
    std::vector<std::pair<std::string, int>> captures;          // team tag -> houses it captured
    std::vector<std::pair<std::string, int>> eliminationsDealt; // team tag -> rivals it put out
};

nlohmann::ordered_json toJson(const MatchSummary& summary);
// The --summary file: {"seed": S, "level": "<file name>", "matches": [ ... ]}.
nlohmann::ordered_json summaryFile(std::uint64_t seed, const std::string& levelName,
                                   const std::vector<MatchSummary>& matches);

} // namespace throng
