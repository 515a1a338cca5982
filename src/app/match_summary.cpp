/*
 * Turns match summaries into JSON whose keys keep the order they are added in: summaryFile wraps a
 * run, calling toJson for each match. A match's own seed is not among its keys; the file carries
 * one seed at its top.
 */
#include "app/match_summary.h"

namespace throng {

namespace {

// Starts as an explicit object so that an empty list is written as {} and not null. If a key
// repeats, its last value stays.
nlohmann::ordered_json countsObject(const std::vector<std::pair<std::string, int>>& counts) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    for (const auto& [key, value] : counts) o[key] = value;
    return o;
}

} // namespace

const char* matchEndName(MatchEnd end) {
    switch (end) {
    case MatchEnd::Clock:
        return "clock";
    case MatchEnd::Collapse:
        return "collapse";
    case MatchEnd::Eliminations:
        return "eliminations";
    // Leaves the switch for the shared return, so a value outside the enum also reads "none".
    case MatchEnd::None:
        break;
    }
    return "none";
}

nlohmann::ordered_json toJson(const MatchSummary& s) {
    nlohmann::ordered_json m;
    m["match"] = s.match;
    m["crowds"] = countsObject(s.crowds);
    m["results"] = nlohmann::ordered_json::array();
    for (const auto& r : s.results)
        m["results"].push_back({{"rank", r.rank}, {"team", r.team}, {"crowd", r.crowd}, {"coins", r.coins}});
    m["award"] = s.award;
    m["passed"] = s.passed;
    m["houses"] = nlohmann::ordered_json::array();
    // A house without an owner keeps its entry, with null as the owner.
    for (const auto& [name, owner] : s.houses)
        m["houses"].push_back({{"name", name}, {"owner", owner ? nlohmann::ordered_json(*owner) : nullptr}});
    m["eliminated"] = s.eliminated;
    m["settings"] = countsObject(s.settings);
    m["end"] = matchEndName(s.end);
    m["length"] = s.length;
    m["captures"] = countsObject(s.captures);
    m["eliminationsDealt"] = countsObject(s.eliminationsDealt);
    return m;
}

nlohmann::ordered_json summaryFile(std::uint64_t seed, const std::string& levelName,
                                   const std::vector<MatchSummary>& matches) {
    nlohmann::ordered_json f;
    f["seed"] = seed;
    f["level"] = levelName;
    f["matches"] = nlohmann::ordered_json::array();
    for (const auto& m : matches) f["matches"].push_back(toJson(m));
    return f;
}

} // namespace throng
