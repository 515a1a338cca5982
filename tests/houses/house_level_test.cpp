/*
 * Checks how the level parser reads the houses section: good values arrive in LevelData, broken
 * ones raise a LevelError that names the field, and an unknown team only adds a warning. Apart
 * from the shipped arena, each test starts from one small valid level held as JSON, changes it
 * where needed and sends it through the parser as text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "level/level_data.h"
#include "support/level_json.h"

using namespace throng;

namespace {

nlohmann::json levelWithHouses() {
    // A brace list made only of pairs that start with a string becomes a JSON object, any other
    // list an array, so the number of braces decides the shape. The first checkpoint leaves out
    // captureRadius, which shows that the field is optional.
    return {{"name", "Test"},
            {"startSpots", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
            {"player", {{"position", {5, 0, 5}}}},
            {"map", {{"min", {-20, 0, -20}}, {"max", {20, 0, 20}}}},
            {"houses",
             {{"checkpoints", {{{"position", {4, 0, 4}}}, {{"position", {-4, 0, 4}}, {"captureRadius", 7}}}},
              {"spawnPoints", {{{"position", {10, 0, 0}}, {"tagof", "GreenTeam"}}}}}},
            {"opponents", fiveRivals()}};
}

// Gives an empty string when the level is accepted; no expected message is found in that, so a
// damaged level that parses fails its case.
std::string errorOf(const nlohmann::json& level) {
    try {
        parseLevel(level.dump(), "test.json");
    } catch (const LevelError& e) {
        return e.what();
    }
    return "";
}

TEST(HouseLevel, ReadsBothKindsOfHouse) {
    const LevelData level = parseLevel(levelWithHouses().dump(), "test.json");
    ASSERT_EQ(level.houses.checkpoints.size(), 2u);
    EXPECT_EQ(level.houses.checkpoints[1].position, Vec3(-4, 0, 4));
    EXPECT_FLOAT_EQ(level.houses.checkpoints[1].captureRadius, 7.0f);
    ASSERT_EQ(level.houses.spawnPoints.size(), 1u);
    EXPECT_EQ(level.houses.spawnPoints[0].tagof, "GreenTeam");
    EXPECT_TRUE(level.warnings.empty());
}

TEST(HouseLevel, TheShippedArenaHasBothKindsOfHouse) {
    const LevelData level = loadLevelFile(defaultLevelFile());
    EXPECT_GE(level.houses.checkpoints.size(), 3u);
    EXPECT_GE(level.houses.spawnPoints.size(), 1u);
    EXPECT_TRUE(level.warnings.empty());
}

TEST(HouseLevel, ErrorsNameTheFileTheFieldAndWhatWasExpected) {
    struct Case {
        std::function<void(nlohmann::json&)> damage;
        // Searched for as a part of the whole error, so a case may leave out the file name or the
        // exact limits.
        const char* message;
    };
    const Case cases[] = {
        {[](auto& j) { j["houses"]["checkpoints"][1].erase("position"); },
         "test.json: field 'houses.checkpoints[1].position': expected a value, but it is missing"},
        {[](auto& j) {
             // The map ends at x = 20, so 40 lies outside.
             j["houses"]["checkpoints"][0]["position"] = {40, 0, 0};
         },
         "field 'houses.checkpoints[0].position': expected a point inside the map"},
        {[](auto& j) {
             // Just one unit past the map's lower z edge of -20.
             j["houses"]["spawnPoints"][0]["position"] = {0, 0, -21};
         },
         "field 'houses.spawnPoints[0].position': expected a point inside the map"},
        {[](auto& j) { j["houses"]["spawnPoints"][0].erase("tagof"); },
         "field 'houses.spawnPoints[0].tagof': expected a value, but it is missing"},
        {[](auto& j) { j["houses"]["spawnPoints"][0]["tagof"] = 5; },
         "field 'houses.spawnPoints[0].tagof': expected a text of 1 to 128 bytes"},
        {[](auto& j) { j["houses"]["checkpoints"][0]["captureRadius"] = -1; },
         "field 'houses.checkpoints[0].captureRadius': expected a number from"},
        {[](auto& j) {
             // Only the middle number is out of range: 0 is below 0.01, while both 1s are allowed.
             j["houses"]["checkpoints"][0]["footprint"] = {1, 0, 1};
         },
         "field 'houses.checkpoints[0].footprint': expected three numbers [x, y, z] from 0.01 to 100"},
        {[](auto& j) { j["houses"]["checkpoints"] = 3; }, "field 'houses.checkpoints': expected a list"},
        {[](auto& j) { j["houses"]["checkpoints"][0] = "here"; },
         "field 'houses.checkpoints[0]': expected an object"},
        {[](auto& j) { j["houses"]["layer"] = 32; },
         "field 'houses.layer': expected a whole number from 0 to 31"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so one case's damage can't hide the next one's error.
        nlohmann::json level = levelWithHouses();
        c.damage(level);
        EXPECT_NE(errorOf(level).find(c.message), std::string::npos) << errorOf(level);
    }
}

// A tag naming no opponent is legal (the house never produces for one), but worth a warning.
TEST(HouseLevel, ATagofNamingNoTeamIsReadWithAWarning) {
    nlohmann::json j = levelWithHouses();
    j["houses"]["spawnPoints"][0]["tagof"] = "BlueTeam";
    const LevelData level = parseLevel(j.dump(), "test.json");
    EXPECT_EQ(level.houses.spawnPoints[0].tagof, "BlueTeam");
    ASSERT_EQ(level.warnings.size(), 1u);
    EXPECT_NE(level.warnings[0].find("test.json: field 'houses.spawnPoints[0].tagof': 'BlueTeam' names no"),
              std::string::npos)
        << level.warnings[0];
}

} // namespace
