#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "level/level_data.h"

using namespace throng;

namespace {

nlohmann::json validLevel() {
    nlohmann::json opponents = nlohmann::json::array();
    const char* names[] = {"Ai_RED", "Ai_YELLOW", "Ai_GREEN", "Ai_BLACK", "Ai_Pink"};
    for (const char* n : names)
        opponents.push_back(
            {{"name", n}, {"tag", "RedTeam"}, {"color", {255, 0, 0, 255}}, {"position", {1, 0, 2}}});
    return {{"name", "Test"},
            {"matchSeconds", 30},
            {"placementPattern", 1},
            {"startSpots", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
            {"player", {{"position", {5, 0, 5}}}},
            {"opponents", opponents}};
}

std::string errorOf(const nlohmann::json& level) {
    try {
        parseLevel(level.dump(), "test.json");
    } catch (const LevelError& e) {
        return e.what();
    }
    return "";
}

TEST(LevelFile, ReadsTheShippedArena) {
    const LevelData level = loadLevelFile(defaultLevelFile());
    EXPECT_EQ(level.opponents.size(), 5u);
    EXPECT_GE(level.startSpots.size(), 4u);
}

TEST(LevelFile, ReadsEveryField) {
    const LevelData level = parseLevel(validLevel().dump(), "test.json");
    EXPECT_EQ(level.name, "Test");
    EXPECT_EQ(level.matchSeconds, 30);
    EXPECT_EQ(level.placementPattern, 1);
    EXPECT_EQ(level.playerPosition, Vec3(5, 0, 5));
    EXPECT_EQ(level.opponents[4].name, "Ai_Pink");
    EXPECT_EQ(level.opponents[0].color, (Color32{255, 0, 0, 255}));
}

TEST(LevelFile, ErrorsNameTheFileTheFieldAndWhatWasExpected) {
    struct Case {
        std::function<void(nlohmann::json&)> damage;
        const char* message;
    };
    const Case cases[] = {
        {[](auto& j) { j.erase("name"); }, "test.json: field 'name': expected a value, but it is missing"},
        {[](auto& j) { j["matchSeconds"] = "fifty"; }, "field 'matchSeconds': expected a whole number"},
        {[](auto& j) { j["matchSeconds"] = 1e12; }, "field 'matchSeconds': expected a whole number"},
        {[](auto& j) { j["startSpots"].erase(0); },
         "field 'startSpots': expected at least four spots, found 3"},
        {[](auto& j) {
             j["startSpots"][2] = {1, 2};
         },
         "field 'startSpots[2]': expected three numbers"},
        {[](auto& j) { j["player"] = 3; }, "field 'player': expected an object"},
        {[](auto& j) { j["opponents"].erase(1); },
         "field 'opponents': expected exactly five opponents, found 4"},
        {[](auto& j) {
             j["opponents"][3]["color"] = {0, 0, 300, 255};
         },
         "field 'opponents[3].color': expected four numbers [r, g, b, a] from 0 to 255"},
        {[](auto& j) { j["opponents"][2]["name"] = "Ai_RED"; }, "field 'opponents[2].name'"},
    };
    for (const Case& c : cases) {
        nlohmann::json level = validLevel();
        c.damage(level);
        EXPECT_NE(errorOf(level).find(c.message), std::string::npos) << errorOf(level);
    }
    EXPECT_NE(errorOf(nlohmann::json::array()).find("expected a JSON object"), std::string::npos);
    try {
        parseLevel("{ not json", "broken.json");
        ADD_FAILURE();
    } catch (const LevelError& e) {
        EXPECT_NE(std::string(e.what()).find("broken.json: not valid JSON"), std::string::npos);
    }
    EXPECT_THROW(loadLevelFile("/nonexistent/level.json"), LevelError);
}

} // namespace
