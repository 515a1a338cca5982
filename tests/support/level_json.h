#pragma once
#include <nlohmann/json.hpp>

// The five rivals as a level file lists them: each team's tag, its leader's name and a colour
// of its own, all standing at `at`.
inline nlohmann::json fiveRivals(const nlohmann::json& at = {1, 0, 2}) {
    struct Rival {
        const char* name;
        const char* tag;
        int r, g, b;
    };
    constexpr Rival rivals[] = {{"Ai_RED", "RedTeam", 255, 0, 0},
                                {"Ai_YELLOW", "YellowTeam", 255, 235, 4},
                                {"Ai_GREEN", "GreenTeam", 0, 255, 0},
                                {"Ai_BLACK", "BlackTeam", 0, 0, 0},
                                {"Ai_Pink", "PinkTeam", 255, 0, 178}};
    nlohmann::json out = nlohmann::json::array();
    for (const Rival& r : rivals)
        out.push_back({{"name", r.name}, {"tag", r.tag}, {"color", {r.r, r.g, r.b, 255}}, {"position", at}});
    return out;
}
