/*
 * Checks how level files are read and, above all, how bad ones are refused. Most tests take a
 * small valid level, damage one field, turn it back into text and look for the expected words in
 * the LevelError that parseLevel throws. Malformed text goes to the parser directly, and the last
 * test uses real file system entries. The messages are part of what is tested, so rewording one in
 * the loader means changing it here.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <fstream>

#include "level/level_data.h"
#include "support/level_json.h"
#include "support/temp_dir.h"

using namespace throng;

namespace {

// The smallest useful level: 4 start spots, the fewest allowed, and no map, so the default bounds
// of -50 to 50 apply. Tests rely on it loading without error, as otherwise a case could fail on a
// field it did not damage.
nlohmann::json validLevel() {
    return {{"name", "Test"},
            {"matchSeconds", 30},
            {"placementPattern", 1},
            {"startSpots", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
            {"player", {{"position", {5, 0, 5}}}},
            {"opponents", fiveRivals()}};
}

// Gives "" when the level loads, so a case whose damage is wrongly accepted fails its search for a
// message. An exception of another type is not caught and fails the test as well.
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
    // The order in the file is kept: index 4 is the fifth rival listed.
    EXPECT_EQ(level.opponents[4].name, "Ai_Pink");
    EXPECT_EQ(level.opponents[0].color, (Color32{255, 0, 0, 255}));
    EXPECT_EQ(level.crowdDetail, 200); // named by none: the player's members past index 200 are not drawn
    nlohmann::json detailed = validLevel();
    detailed["player"]["crowdDetail"] = kEveryMember;
    EXPECT_EQ(parseLevel(detailed.dump(), "test.json").crowdDetail, kEveryMember);
}

TEST(LevelFile, ErrorsNameTheFileTheFieldAndWhatWasExpected) {
    struct Case {
        // A generic lambda fits here because std::function fixes its argument as nlohmann::json&.
        std::function<void(nlohmann::json&)> damage;
        const char* message;
    };
    // The messages are fragments, so a case may check only the field's path. List indexes in a
    // path count from 0: 'startSpots[2]' is the third spot.
    const Case cases[] = {
        {[](auto& j) { j.erase("name"); }, "test.json: field 'name': expected a value, but it is missing"},
        {[](auto& j) { j["matchSeconds"] = "fifty"; }, "field 'matchSeconds': expected a whole number"},
        {[](auto& j) { j["matchSeconds"] = 1e12; }, "field 'matchSeconds': expected a whole number"},
        {[](auto& j) { j["startSpots"].erase(0); }, "field 'startSpots': expected 4 to 256 spots, found 3"},
        {[](auto& j) {
             j["startSpots"][2] = {1, 2};
         },
         "field 'startSpots[2]': expected three numbers"},
        {[](auto& j) { j["player"] = 3; }, "field 'player': expected an object"},
        {[](auto& j) { j["opponents"].erase(1); },
         "field 'opponents': expected exactly 5 opponents, found 4"},
        {[](auto& j) {
             j["opponents"][3]["color"] = {0, 0, 300, 255};
         },
         "field 'opponents[3].color': expected four numbers [r, g, b, a] from 0 to 255"},
        {[](auto& j) { j["opponents"][2]["name"] = "Ai_RED"; }, "field 'opponents[2].name'"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one case's damage cannot hide the next one's.
        nlohmann::json level = validLevel();
        c.damage(level);
        EXPECT_NE(errorOf(level).find(c.message), std::string::npos) << errorOf(level);
    }
    EXPECT_NE(errorOf(nlohmann::json::array()).find("expected a JSON object"), std::string::npos);
    try {
        parseLevel("{ not json", "broken.json");
        // Reached only if parseLevel returns, which would mean the broken text was accepted.
        ADD_FAILURE();
    } catch (const LevelError& e) {
        EXPECT_NE(std::string(e.what()).find("broken.json: not valid JSON"), std::string::npos);
    }
    EXPECT_THROW(loadLevelFile("/nonexistent/level.json"), LevelError);
}

// The message a text gives, or "" when it loads.
std::string errorOfText(const std::string& text) {
    // Takes raw text because errorOf goes through dump(), which writes well-formed JSON: a cut-off
    // object or a key given twice could not be made that way.
    try {
        parseLevel(text, "x.json");
    } catch (const LevelError& e) {
        return e.what();
    }
    return "";
}

TEST(LevelFile, EveryFailureOfTheJsonReaderIsALevelErrorWithItsPosition) {
    struct Case {
        std::string text;
        const char* message;
    };
    // The column is that of the last character read when the error was found. In the second text,
    // two spaces, the quoted key, the colon and a space fill columns 1 to 10, and -1e999 ends at
    // 16. In "{ not json" the reader gives up at the 'o', column 4, as only "null" can start with
    // n.
    const Case cases[] = {
        {"1e400", "x.json: not valid JSON at line 1, column 5: number too large (read: '1e400')"},
        {"{\n  \"name\": -1e999}", "x.json: not valid JSON at line 2, column 16: number too large"},
        {"{ not json", "x.json: not valid JSON at line 1, column 4: syntax error"},
        {"", "x.json: not valid JSON at line 1, column 1"},
        {"{\"name\": \"a\", \"name\": \"b\"}", "x.json: the key \"name\" appears twice in one object"},
        {std::string(100, '[') + std::string(100, ']'), "x.json: lists and objects nested deeper than 32"},
    };
    for (const Case& c : cases) {
        const std::string error = errorOfText(c.text);
        EXPECT_NE(error.find(c.message), std::string::npos) << "input: " << c.text << "\ngot: " << error;
    }
}

TEST(LevelFile, MessagesQuoteOnlyAShortEscapedExcerptOfTheFile) {
    // The string never ends, so the token the parser stops on is over 1 MiB long. An error that
    // quoted it whole would be just as long; the limit of 300 bytes proves the cut, and " bytes)"
    // that the full length is given instead.
    const std::string huge = "{\"name\": \"" + std::string(1 << 20, 'a'); // never closed
    const std::string hugeError = errorOfText(huge);
    EXPECT_NE(hugeError.find("x.json: not valid JSON"), std::string::npos) << hugeError.substr(0, 300);
    EXPECT_LT(hugeError.size(), 300u) << hugeError.substr(0, 300);
    EXPECT_NE(hugeError.find(" bytes)"), std::string::npos) << hugeError;

    // The length is passed because the text holds a zero byte, at which a plain C string would
    // end.
    const std::string binary("{\"\x01\xff\x1b[2J\": \x00\x7f", 14);
    const std::string binaryError = errorOfText(binary);
    EXPECT_FALSE(binaryError.empty());
    // 0x20 to 0x7E is printable ASCII: no line break or escape sequence from the file may reach a
    // terminal or log through the message.
    for (unsigned char c : binaryError) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << binaryError;

    // The backslash is escaped too (0x5C), so a literal \x0A in a file cannot be confused with an
    // escaped line break.
    EXPECT_EQ(excerpt("ab\ncd\\"), "ab\\x0Acd\\x5C");
    EXPECT_EQ(excerpt(std::string(50, 'z'), 4), "zzzz... (50 bytes)");
}

TEST(LevelFile, EveryNumberHasARangeAndIsReadWithoutNarrowing) {
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> damage;
        const char* message;
    };
    using U = std::uint64_t;
    // Several values are chosen to look valid after a careless conversion. 18446744073709551615
    // becomes -1 as a signed number, and 4294967551, which is 2^32 + 255, becomes 255 when cut to
    // 32 bits. The range must therefore be checked on the number as read, before it is stored in a
    // smaller type.
    const Case cases[] = {
        {"a clock of days", [](auto& j) { j["matchSeconds"] = 2147483647; },
         "field 'matchSeconds': expected a whole number from 1 to 3600"},
        {"a clock that never ends", [](auto& j) { j["matchSeconds"] = 0; }, "field 'matchSeconds'"},
        {"a negative clock", [](auto& j) { j["matchSeconds"] = -5; }, "field 'matchSeconds'"},
        {"2^64-1 is not -1", [](auto& j) { j["matchSeconds"] = U(18446744073709551615u); },
         "field 'matchSeconds'"},
        {"2^32+255 is not 255",
         [](auto& j) {
             j["opponents"][1]["color"] = {U(4294967551u), 0, 0, 255};
         },
         "field 'opponents[1].color': expected four numbers [r, g, b, a] from 0 to 255"},
        {"negative channel",
         [](auto& j) {
             j["opponents"][1]["color"] = {0, -1, 0, 255};
         },
         "field 'opponents[1].color'"},
        {"unknown placement", [](auto& j) { j["placementPattern"] = 5; },
         "field 'placementPattern': expected a whole number from 0 to 4"},
        {"slots beyond 2^63", [](auto& j) { j["player"]["slots"] = U(18446744073709551615u); },
         "field 'player.slots': expected a whole number from 0 to 10000"},
        {"layer", [](auto& j) { j["player"]["layer"] = 32; }, "field 'player.layer'"},
        {"layer rule",
         [](auto& j) {
             // The outer braces make a list and the next pair an object of key and value pairs;
             // with one level less this would be an object instead of a list of one rule. The
             // value of b is 2^32 + 1, which would pass as layer 1 if cut to 32 bits.
             j["layerCollisions"] = {{{"a", 1}, {"b", U(4294967297u)}, {"collide", false}}};
         },
         "field 'layerCollisions[0].b': expected a whole number from 0 to 31"},
        {"rule without collide",
         [](auto& j) {
             j["layerCollisions"] = {{{"a", 1}, {"b", 2}}};
         },
         "field 'layerCollisions[0].collide': expected a value, but it is missing"},
        {"member speed",
         [](auto& j) {
             j["member"] = {{"speed", 1e30}};
         },
         "field 'member.speed': expected a number from 0 to 100"},
        {"tiny spacing", [](auto& j) { j["player"]["slotSpacing"] = 0.01; }, "field 'player.slotSpacing'"},
        {"no crowd detail", [](auto& j) { j["player"]["crowdDetail"] = 0; },
         "field 'player.crowdDetail': expected a whole number from 1 to 1000000"},
        {"crowd detail past every member", [](auto& j) { j["player"]["crowdDetail"] = 1000001; },
         "field 'player.crowdDetail'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nlohmann::json level = validLevel();
        c.damage(level);
        EXPECT_NE(errorOf(level).find(c.message), std::string::npos) << errorOf(level);
    }
    // The ends of the ranges themselves must load: 3600 and 1 seconds, channels 0 and 255, layers
    // 0 and 31. With the refusals above, this pins the limits from both sides.
    nlohmann::json edges = validLevel();
    edges["matchSeconds"] = 3600;
    edges["opponents"][0]["color"] = {0, 255, U(255), 0};
    edges["layerCollisions"] = {{{"a", 0}, {"b", 31}, {"collide", false}}};
    const LevelData level = parseLevel(edges.dump(), "test.json");
    EXPECT_EQ(level.matchSeconds, 3600);
    EXPECT_EQ(level.opponents[0].color, (Color32{0, 255, 255, 0}));
    EXPECT_EQ(level.source, "test.json");
    nlohmann::json shortest = validLevel();
    shortest["matchSeconds"] = 1;
    EXPECT_EQ(parseLevel(shortest.dump(), "test.json").matchSeconds, 1);
}

TEST(LevelFile, GeometryIsFiniteBoundedAndOnTheMap) {
    struct Case {
        const char* what;
        std::function<void(nlohmann::json&)> damage;
        const char* message;
    };
    // Sizes and positions have fixed limits of their own, and points and footprints must also lie
    // inside the map. Unless a case sets a map, that is the default of -50 to 50 in x and z.
    const Case cases[] = {
        {"huge obstacle",
         [](auto& j) {
             j["obstacles"] = {{{"center", {0, 0, 0}}, {"size", {1e10, 1, 1e10}}}};
         },
         "field 'obstacles[0].size': expected three numbers [x, y, z] from 0.01 to 20000"},
        {"obstacle far away",
         [](auto& j) {
             j["obstacles"] = {{{"center", {0, 0, 1e20}}, {"size", {1, 1, 1}}}};
         },
         "field 'obstacles[0].center': expected three numbers [x, y, z] from -10000 to 10000"},
        {"obstacle off the map",
         [](auto& j) {
             // The first box is valid, so the error must name index 1. The second is centred at x
             // = 49 and 4 wide, reaching from 47 to 51: its centre is on the map but its edge is
             // not.
             j["obstacles"] = {{{"center", {0, 0, 0}}, {"size", {1, 1, 1}}},
                               {{"center", {49, 0, 0}}, {"size", {4, 1, 1}}}};
         },
         "field 'obstacles[1]': expected a box whose footprint lies inside the map (x from -50 to 50, z from "
         "-50 to 50)"},
        {"flat obstacle",
         [](auto& j) {
             j["obstacles"] = {{{"center", {0, 0, 0}}, {"size", {1, 0, 1}}}};
         },
         "field 'obstacles[0].size'"},
        {"map corner far away",
         [](auto& j) {
             j["map"] = {{"min", {-1e20, 0, -5}}, {"max", {5, 0, 5}}};
         },
         "field 'map.min': expected three numbers"},
        {"map turned inside out",
         [](auto& j) {
             // Here x runs backwards, from 5 to -5, and z has no extent, as both corners have 5.
             j["map"] = {{"min", {5, 0, 5}}, {"max", {-5, 0, 5}}};
         },
         "field 'map.max': expected a corner beyond 'min' in x and z"},
        {"player off the map",
         [](auto& j) {
             j["player"]["position"] = {500, 0, 0};
         },
         "field 'player.position': expected a point inside the map (x from -50 to 50, z from -50 to 50)"},
        {"start spot off the map",
         [](auto& j) {
             j["startSpots"][3] = {0, 0, -51};
         },
         "field 'startSpots[3]': expected a point inside the map"},
        {"opponent off a small map",
         [](auto& j) {
             // The point would be fine on the default map; it fails because z = 11 lies past this
             // map's own edge at 10. The player at (5, 0, 5) and the four start spots still fit,
             // so they raise no error first.
             j["map"] = {{"min", {-10, 0, -10}}, {"max", {10, 0, 10}}};
             j["opponents"][4]["position"] = {0, 0, 11};
         },
         "field 'opponents[4].position': expected a point inside the map (x from -10 to 10, z from -10 to "
         "10)"},
        {"too many start spots",
         [](auto& j) {
             // Added to the 4 spots already there, these make the 304 in the message.
             for (int i = 0; i < 300; ++i) j["startSpots"].push_back({0, 0, 0});
         },
         "field 'startSpots': expected 4 to 256 spots, found 304"},
        {"control byte in a tag", [](auto& j) { j["opponents"][0]["tag"] = "Red\nTeam"; },
         "field 'opponents[0].tag': expected a text of 1 to 128 bytes without control characters"},
        {"long name", [](auto& j) { j["name"] = std::string(129, 'n'); }, "field 'name': expected a text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nlohmann::json level = validLevel();
        c.damage(level);
        EXPECT_NE(errorOf(level).find(c.message), std::string::npos) << errorOf(level);
    }
    nlohmann::json edge = validLevel();
    // Centred at 48 and 4 wide, the box ends exactly at 50, so the bounds are inclusive.
    edge["obstacles"] = {{{"center", {48, 0, 0}}, {"size", {4, 1, 1}}}}; // touching the edge is fine
    // The two bytes C3 A8 are one letter in UTF-8. They must be valid UTF-8, as dump() throws on
    // anything else, and they show that the ban on control characters does not cover bytes above
    // 0x7F.
    edge["name"] = "Ar\xC3\xA8ne";                                       // UTF-8 passes
    const LevelData level = parseLevel(edge.dump(), "test.json");
    EXPECT_EQ(level.obstacles.size(), 1u);
    EXPECT_EQ(level.name, "Ar\xC3\xA8ne");
}

TEST(LevelFile, OnlyRegularFilesOfSaneSizeAreRead) {
    test_support::TempDir dir;
    const std::filesystem::path fifo = dir / "level.json";
    // Opening a pipe for reading waits until someone opens it for writing, and nobody does here.
    // The type must be checked before the file is opened, or this test hangs instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    try {
        loadLevelFile(fifo); // would block for ever if opened
        ADD_FAILURE();
    } catch (const LevelError& e) {
        EXPECT_NE(std::string(e.what()).find("level.json: is not a regular file"), std::string::npos)
            << e.what();
    }
    EXPECT_THROW(loadLevelFile(dir.path()), LevelError);
    const std::filesystem::path big = dir / "big.json";
    // The temporary stream closes at the end of this statement, so the file exists when
    // resize_file stretches it. It gets one byte more than the limit, the first size to be
    // refused, without the test writing that much data.
    std::ofstream(big) << "";
    std::filesystem::resize_file(big, level_limits::kFileBytes + 1);
    try {
        loadLevelFile(big);
        ADD_FAILURE();
    } catch (const LevelError& e) {
        // The text names 16 MiB outright while the size comes from kFileBytes, so a change of that
        // limit has to be made here too.
        EXPECT_NE(std::string(e.what()).find("big.json: larger than 16 MiB"), std::string::npos) << e.what();
    }
}

} // namespace
