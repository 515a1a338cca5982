// Fields the game does not know: each one a warning naming it and, when one of the fields the
// game reads there is spelt nearly alike, that field. The level still plays; the level schema
// refuses the same files, so an editor marks them as they are typed.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/headless.h"
#include "level/level_data.h"
#include "support/level_json.h"
#include "support/level_schema.h"
#include "support/temp_dir.h"

using namespace throng;

namespace {

// The level that each case edits: it parses without a warning and the schema accepts it, so
// whatever a test finds comes from the edit alone. It needs one checkpoint and at least three
// opponents, because the edits index `checkpoints[0]` and `opponents[2]`. Each call builds a fresh
// value, so no edit carries over to the next case.
nlohmann::json goodLevel() {
    return {{"$schema", "./level.schema.json"},
            {"name", "Mine"},
            {"startSpots", {{-30, 0, -30}, {30, 0, -30}, {30, 0, 30}, {-30, 0, 30}}},
            {"player", {{"position", {0, 0, 0}}}},
            {"member", {{"speed", 5.5}}},
            {"houses", {{"checkpoints", {{{"position", {10, 0, 10}}}}}}},
            {"opponents", fiveRivals({20, 0, 0})}};
}

struct Unknown {
    const char* what;
    std::function<void(nlohmann::json&)> edit;
    std::vector<std::string> warnings; // after "mine.json: "
};

// Both the parser test and the schema test walk this table, so a new row is checked by each. The
// edits add names and leave the known fields as they were.
const Unknown kUnknown[] = {
    {"a typo near a field",
     [](auto& j) { j["matchSecond"] = 10; },
     {"field 'matchSecond' is not a level field; did you mean 'matchSeconds'?"}},
    {"a field far from any",
     [](auto& j) { j["difficulty"] = "hard"; },
     {"field 'difficulty' is not a level field; the game ignores it"}},
    {"a nested typo",
     [](auto& j) { j["houses"]["checkpoints"][0]["radus"] = 2; },
     {"field 'houses.checkpoints[0].radus' is not a level field; did you mean "
      "'houses.checkpoints[0].radius'?"}},
    {"two letters swapped",
     [](auto& j) { j["palcementPattern"] = 1; },
     {"field 'palcementPattern' is not a level field; did you mean 'placementPattern'?"}},
    {"another case",
     [](auto& j) { j["member"]["Speed"] = 3; },
     {"field 'member.Speed' is not a level field; did you mean 'member.speed'?"}},
    {"a short name one edit off",
     [](auto& j) { j["opponents"][2]["tga"] = "GreenTeam"; },
     {"field 'opponents[2].tga' is not a level field; did you mean 'opponents[2].tag'?"}},
    {"a misspelt object, its insides not looked into",
     [](auto& j) {
         // `sise` is misspelt as well, yet one warning is expected: the parser stops at the
         // unknown object and does not report what is inside it.
         j["obstacels"] = {{{"center", {0, 0, 0}}, {"sise", {1, 1, 1}}}};
     },
     {"field 'obstacels' is not a level field; did you mean 'obstacles'?"}},
    {"two at once, in order of their paths",
     [](auto& j) {
         // nlohmann::json keeps object keys sorted, so the dumped text has `player` before `zzz`
         // whichever is added first.
         j["player"]["sped"] = 7;
         j["zzz"] = 1;
     },
     {"field 'player.sped' is not a level field; did you mean 'player.speed'?",
      "field 'zzz' is not a level field; the game ignores it"}},
};

TEST(UnknownFields, EachIsAWarningNamingItAndTheFieldMeant) {
    const LevelData plain = parseLevel(goodLevel().dump(), "mine.json");
    // The streamed message is evaluated only when the expectation fails, so front() is not reached
    // on an empty list.
    EXPECT_TRUE(plain.warnings.empty()) << plain.warnings.front();
    for (const Unknown& u : kUnknown) {
        SCOPED_TRACE(u.what);
        nlohmann::json level = goodLevel();
        u.edit(level);
        std::vector<std::string> expected;
        for (const std::string& w : u.warnings) expected.push_back("mine.json: " + w);
        // Comparing whole lists also catches a surplus warning, a missing one or a changed order.
        EXPECT_EQ(parseLevel(level.dump(), "mine.json").warnings, expected);
    }
}

// "matchSecond": 10 plays the default 50-second match, and says why on stderr.
TEST(UnknownFields, ALevelWithWarningsStillPlays) {
    test_support::TempDir dir;
    nlohmann::json level = goodLevel();
    level["matchSecond"] = 10;
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // match reads it.
    std::ofstream(dir / "mine.json") << level.dump(2);
    Options options;
    options.headless = true;
    options.bot = true;
    options.seed = 3;
    options.profile = dir / "profile";
    options.level = dir / "mine.json";
    std::ostringstream out, err;
    EXPECT_EQ(playHeadless(options, out, err).exitCode, 0) << err.str();
    // Here the file is named by its full path, and the newline in the pattern shows that nothing
    // follows the suggestion.
    EXPECT_NE(err.str().find("throng: warning: " + (dir / "mine.json").string() +
                             ": field 'matchSecond' is not a level field; did you mean 'matchSeconds'?\n"),
              std::string::npos)
        << err.str();
    // A clock of 50 at the first second shows that the misspelt 10 was not taken as the match
    // length.
    EXPECT_NE(out.str().find("   1 s  clock  50 "), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("match over"), std::string::npos) << out.str();
}

TEST(UnknownFields, TheSchemaRefusesThem) {
    test_support::TempDir dir;
    // The good level takes index 0, so the verdict on kUnknown[i] is found at i + 1.
    std::vector<std::filesystem::path> files{dir / "good.json"};
    std::ofstream(files[0]) << goodLevel().dump();
    for (const Unknown& u : kUnknown) {
        nlohmann::json level = goodLevel();
        u.edit(level);
        files.push_back(dir / ("case" + std::to_string(files.size()) + ".json"));
        std::ofstream(files.back()) << level.dump();
    }
    const auto verdicts = test_support::schemaVerdicts(files);
    if (!verdicts) GTEST_SKIP() << "python3's jsonschema module is not installed";
    EXPECT_EQ((*verdicts)[0], "valid");
    for (std::size_t i = 0; i < std::size(kUnknown); ++i) {
        SCOPED_TRACE(kUnknown[i].what);
        EXPECT_FALSE(test_support::schemaAccepts((*verdicts)[i + 1])) << (*verdicts)[i + 1];
    }
}

// A swap of neighbours costs one, so `tga` to `tag` is 1 and not the 2 that plain substitutions
// would give. `kitten` to `sitting` takes three: k to s, e to i, and a g at the end. An empty
// string is as far away as the other is long.
TEST(UnknownFields, EditDistanceCountsSwapsAsOneAndIgnoresCase) {
    struct Case {
        const char* a;
        const char* b;
        std::size_t distance;
    };
    for (const Case& c : {Case{"matchSecond", "matchSeconds", 1}, Case{"tga", "tag", 1},
                          Case{"SPEED", "speed", 0}, Case{"", "abc", 3}, Case{"kitten", "sitting", 3}}) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(editDistance(c.a, c.b), c.distance);
        // The distance must not depend on which name comes first.
        EXPECT_EQ(editDistance(c.b, c.a), c.distance);
    }
}

} // namespace
