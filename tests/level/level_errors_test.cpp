// The mistakes a new level author makes first, each tried as they would try it: a file on
// disk given to the game. Every one is a single line naming the file, the field and what was
// expected; the run exits with 1 before anything reaches the profile.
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

// The baseline that the edited cases start from, so one edit is the only thing wrong in each. Its
// values leave little slack where a case needs that: four start spots is the least allowed, so
// erasing one gives 3, and the map ends at 50, so a house at x = 60 falls outside. Changing a
// value here can change which message a case gets.
nlohmann::json goodLevel() {
    return {{"name", "Mine"},
            {"matchSeconds", 50},
            {"placementPattern", 2},
            {"map", {{"min", {-50, 0, -50}}, {"max", {50, 0, 50}}}},
            {"startSpots", {{-30, 0, -30}, {30, 0, -30}, {30, 0, 30}, {-30, 0, 30}}},
            {"player", {{"position", {0, 0, 0}}}},
            {"houses", {{"checkpoints", {{{"position", {10, 0, 10}}}}}}},
            {"opponents", fiveRivals({20, 0, 0})}};
}

struct Mistake {
    const char* what;
    // Writes the file (or folder) at the path; nothing for a file that is not there.
    std::function<void(const std::filesystem::path&)> make;
    // Compared whole, not searched for, so a change of wording or punctuation in the reader's
    // errors has to be made here too.
    const char* message; // after "<path>: "
    // Why the level schema cannot see this mistake; none when an editor flags it too.
    const char* beyondSchema = nullptr;
};

// Binary mode keeps line ends exactly as given. The stream is a temporary, closed at the end of
// the statement, so the file is complete on disk before anyone reads it.
void write(const std::filesystem::path& at, const std::string& text) {
    std::ofstream(at, std::ios::binary) << text;
}

// Turns a change to the JSON into a file maker. The edit is captured by value because the returned
// function stays in the table long after this call. Each run starts from a fresh goodLevel(), so
// edits never add up and one entry can be made again by every test.
std::function<void(const std::filesystem::path&)> edited(std::function<void(nlohmann::json&)> edit) {
    return [edit](const std::filesystem::path& at) {
        nlohmann::json level = goodLevel();
        edit(level);
        write(at, level.dump(2));
    };
}

// Shared by the three tests that loop over it. A null last field means the schema must refuse the
// file, "no file" means there is nothing to parse, and other text means the schema must find the
// file valid.
const Mistake kMistakes[] = {
    {"a file that is not there", [](const auto&) {}, "cannot be opened (no such file)", "no file"},
    {"a folder", [](const auto& at) { std::filesystem::create_directory(at); }, "is not a regular file",
     "no file"},
    {"an empty file", [](const auto& at) { write(at, ""); },
     "not valid JSON at line 1, column 1: syntax error while parsing value - unexpected end of input; "
     "expected "
     "'[', '{', or a literal (read: '')"},
    {"a comma too many", [](const auto& at) { write(at, "{\n  \"name\": \"Mine\",\n}\n"); },
     "not valid JSON at line 3, column 1: syntax error while parsing object key - unexpected '}'; expected "
     "string "
     "literal (read: '\"Mine\",<U+000A>}')"},
    {"no start spots", edited([](auto& j) { j.erase("startSpots"); }),
     "field 'startSpots': expected a value, but it is missing"},
    {"the clock as text", edited([](auto& j) { j["matchSeconds"] = "50"; }),
     "field 'matchSeconds': expected a whole number from 1 to 3600"},
    {"a negative clock", edited([](auto& j) { j["matchSeconds"] = -50; }),
     "field 'matchSeconds': expected a whole number from 1 to 3600"},
    {"placement pattern 7", edited([](auto& j) { j["placementPattern"] = 7; }),
     "field 'placementPattern': expected a whole number from 0 to 4"},
    {"three start spots", edited([](auto& j) { j["startSpots"].erase(3); }),
     "field 'startSpots': expected 4 to 256 spots, found 3"},
    {"a house outside the map", edited([](auto& j) {
         // Only x is out of range here; z = 10 is well inside the map.
         j["houses"]["checkpoints"][0]["position"] = {60, 0, 10};
     }),
     "field 'houses.checkpoints[0].position': expected a point inside the map (x from -50 to 50, z from -50 "
     "to 50)",
     "the map's corners are the level's own values"},
    {"two leaders with one name", edited([](auto& j) { j["opponents"][3]["name"] = "Ai_GREEN"; }),
     "field 'opponents[3].name': expected a leader name not used by another leader ('Ai_GREEN' is)"},
    {"a rival named as the player's leader", edited([](auto& j) { j["opponents"][0]["name"] = "OurPlayer"; }),
     "field 'opponents[0].name': expected a rival leader's name ('OurPlayer' is the player's leader)"},
    {"a leader under another team's name", edited([](auto& j) { j["opponents"][0]["name"] = "Ai_Red"; }),
     "field 'opponents[0].name': expected 'Ai_RED', the name of the RedTeam's leader"},
    {"the player's team as a rival", edited([](auto& j) { j["opponents"][1]["tag"] = "PlayerTeam"; }),
     "field 'opponents[1].tag': expected a rival team's tag: RedTeam, YellowTeam, GreenTeam, BlackTeam or "
     "PinkTeam"},
    {"two rivals in one colour", edited([](auto& j) {
         // The clash is reported at the later entry, index 4, while the message names the rival
         // that already has the colour.
         j["opponents"][4]["color"] = {255, 0, 0, 255};
     }),
     "field 'opponents[4].color': expected a colour not used by another rival (Ai_RED has it)",
     "a schema cannot compare one list entry's field with another's"},
    {"a rival in the player's blue", edited([](auto& j) {
         // This colour is a fixed value, not another entry's, so a schema can rule it out and the
         // case carries no note.
         j["opponents"][2]["color"] = {0, 0, 255, 255};
     }),
     "field 'opponents[2].color': expected a colour other than the player's blue [0, 0, 255, 255]"},
    {"a rival on layer 40", edited([](auto& j) { j["opponents"][2]["layer"] = 40; }),
     "field 'opponents[2].layer': expected a whole number from 0 to 31"},
    {"a negative capture radius", edited([](auto& j) { j["houses"]["captureRadius"] = -1; }),
     "field 'houses.captureRadius': expected a number from 0 to 1000"},
    {"a starting rate as text", edited([](auto& j) {
         // The good level has no startingRates, so this assignment creates the object, with the
         // one key inside it.
         j["houses"]["startingRates"] = {{"twoStorey", "fast"}};
     }),
     "field 'houses.startingRates.twoStorey': expected a number from 0 to 1000"},
};

TEST(LevelMistakes, TheGoodLevelLoads) {
    test_support::TempDir dir;
    write(dir / "mine.json", goodLevel().dump(2));
    EXPECT_NO_THROW(loadLevelFile(dir / "mine.json"));
}

TEST(LevelMistakes, EachGivesOneLineNamingFileFieldAndExpectation) {
    for (const Mistake& m : kMistakes) {
        SCOPED_TRACE(m.what);
        // A new folder for each case: the directory made by the second one would otherwise block
        // the file the third has to write.
        test_support::TempDir dir;
        const std::filesystem::path file = dir / "mine.json";
        m.make(file);
        // Stays empty if the load throws nothing, so a mistake that is accepted fails the
        // comparison below.
        std::string error;
        try {
            loadLevelFile(file);
        } catch (const LevelError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, file.string() + ": " + m.message);
        // Holds the table's own text to one line as well: a message with a raw line break could
        // pass the comparison above.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

// An editor checking the file against the level schema flags the same mistakes, except those
// the table says a schema cannot see; the good level passes it.
TEST(LevelMistakes, TheSchemaFlagsEveryMistakeItCanSee) {
    test_support::TempDir dir;
    // The good level takes slot 0, which shifts each mistake by one: mistake 3 is files[4], and
    // its verdict is at index 4.
    std::vector<std::filesystem::path> files{dir / "good.json"};
    write(files[0], goodLevel().dump(2));
    for (std::size_t i = 0; i < std::size(kMistakes); ++i) {
        files.push_back(dir / ("mistake" + std::to_string(i) + ".json"));
        kMistakes[i].make(files.back());
    }
    const auto verdicts = test_support::schemaVerdicts(files);
    if (!verdicts) GTEST_SKIP() << "python3's jsonschema module is not installed";
    EXPECT_EQ((*verdicts)[0], "valid");
    for (std::size_t i = 0; i < std::size(kMistakes); ++i) {
        const Mistake& m = kMistakes[i];
        SCOPED_TRACE(m.what);
        const std::string& verdict = (*verdicts)[i + 1];
        // The null check must come first, since a std::string cannot be built from a null pointer.
        // Building one compares the text, where == on two char pointers would compare addresses.
        if (m.beyondSchema && std::string(m.beyondSchema) == "no file")
            EXPECT_EQ(verdict.rfind("unreadable", 0), 0u) << verdict;
        else if (m.beyondSchema)
            EXPECT_EQ(verdict, "valid") << "the schema sees it now: drop the table's note";
        else
            EXPECT_FALSE(test_support::schemaAccepts(verdict)) << verdict;
    }
}

// The game itself: the message once on stderr, exit code 1, no settings or events written.
TEST(LevelMistakes, TheGameRefusesToStartAndLeavesTheProfileAlone) {
    for (const Mistake& m : kMistakes) {
        SCOPED_TRACE(m.what);
        test_support::TempDir dir;
        const std::filesystem::path file = dir / "mine.json";
        m.make(file);
        Options options;
        options.headless = true;
        options.bot = true;
        // Inside the new temporary folder, so no earlier run can have left a profile there.
        options.profile = dir / "profile";
        options.level = file;
        std::ostringstream out, err;
        EXPECT_EQ(playHeadless(options, out, err).exitCode, 1);
        // Equality with the whole stream also catches a message printed twice or extra lines
        // around it.
        EXPECT_EQ(err.str(), "throng: " + file.string() + ": " + m.message + "\n");
        // Also holds if the profile folder was never created.
        EXPECT_FALSE(std::filesystem::exists(dir / "profile" / "settings.txt"));
        EXPECT_FALSE(std::filesystem::exists(dir / "profile" / "events.jsonl"));
    }
}

} // namespace
