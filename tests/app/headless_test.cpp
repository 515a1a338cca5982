/*
 * Runs whole matches through playHeadless and playLevel, each on a temp folder, and judges them by
 * exit code, printed text, state hash and the files found in the profile. The play helper sets the
 * options that the ordinary matches share. Tests of failures build their own Options, because they
 * need a special level or the text of the error stream. Both streams are string streams, so a
 * failed check can print what the run said.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/headless.h"
#include "support/level_json.h"
#include "support/slurp.h"
#include "support/temp_dir.h"

using namespace throng;

namespace {

using throng::test_support::slurp;

// Leaves options.level unset and hands back only the normal output. The error stream is dropped on
// return, so a test that checks an error message has to call playHeadless or playLevel itself.
HeadlessRun play(const std::filesystem::path& profile, std::uint64_t seed, std::string& output,
                 bool bot = false) {
    Options options;
    options.bot = bot;
    options.headless = true;
    options.seed = seed;
    options.profile = profile;
    std::ostringstream out, err;
    HeadlessRun run = playHeadless(options, out, err);
    output = out.str();
    return run;
}

TEST(HeadlessMatch, PlaysToTheEndOfTheClockWithOneLinePerSecond) {
    test_support::TempDir profile;
    std::string output;
    const HeadlessRun run = play(profile.path(), 7, output);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(output.find("match over at"), std::string::npos) << output;
    // One progress line for every second of game time until the end, however early the
    // rivals end the match by eliminating the idle player's crowd.
    std::istringstream lines(output);
    std::string line;
    int next = 1;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        int second = 0;
        std::string unit;
        // Lines that don't open with a number and a lone "s" are passed over, so only progress
        // lines move the count on.
        if (words >> second >> unit && unit == "s") {
            // The count rises with each progress line, so a skipped or repeated second shows up:
            // after 1, 2, a line for 4 is compared with 3.
            EXPECT_EQ(second, next++) << output;
        }
    }
    // The count ends one past the number of progress lines, so this asks for at least three;
    // without it, a run that printed none would pass the loop.
    EXPECT_GT(next, 3) << output;
    EXPECT_NE(output.find("levels played 1"), std::string::npos);
    // The level start reached both services in the profile's event log.
    const std::string events = slurp(profile / "events.jsonl");
    EXPECT_NE(events.find("\"Level_Start0\""), std::string::npos) << events;
    EXPECT_NE(events.find("\"fb_mobile_level_achieved0\""), std::string::npos) << events;
}

TEST(HeadlessMatch, SameSeedSameMatch) {
    // Each run gets its own profile, so the second can't start from settings or events that the
    // first one left behind.
    test_support::TempDir a, b;
    std::string outA, outB;
    const HeadlessRun runA = play(a.path(), 99, outA, true);
    const HeadlessRun runB = play(b.path(), 99, outB, true);
    EXPECT_EQ(runA.stateHash, runB.stateHash);
    EXPECT_EQ(runA.debugLog, runB.debugLog);
    EXPECT_EQ(slurp(a / "events.jsonl"), slurp(b / "events.jsonl"));
    // Two empty logs would compare equal above, so the log must also hold something.
    EXPECT_FALSE(slurp(a / "events.jsonl").empty());
    EXPECT_EQ(outA.substr(outA.find('\n')), outB.substr(outB.find('\n'))); // all but the profile line
    // The bot walked the leader somewhere, and another seed walks it elsewhere.
    test_support::TempDir c;
    std::string outC;
    EXPECT_NE(play(c.path(), 100, outC, true).stateHash, runA.stateHash);
}

TEST(HeadlessMatch, SmallStartingCrowdEndsAtTheFirstTick) {
    test_support::TempDir profile;
    // The crowd size reaches the match through the profile's settings file, which therefore has to
    // be written before play is called.
    std::ofstream(profile / "settings.txt") << "PlayerAmount 3\n";
    std::string output;
    const HeadlessRun run = play(profile.path(), 7, output);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(output.find("match over at 1.03 s: clock -1"), std::string::npos) << output;
}

TEST(HeadlessMatch, MatchThatStopsWithoutAnEndIsAFailure) {
    test_support::TempDir profile;
    // The level is changed in memory and handed to playLevel, which takes a LevelData, so no level
    // file has to be written.
    LevelData level = loadLevelFile(defaultLevelFile());
    level.matchSeconds = 0; // a clock that never counts
    Options options;
    options.headless = true;
    options.profile = profile.path();
    std::ostringstream out, err;
    const HeadlessRun run = playLevel(level, options, out, err);
    // The run still returns although the clock can't end it: it stops itself at 30.00 s and
    // reports that on both streams, in different words.
    EXPECT_EQ(run.exitCode, kExitMatchDidNotEnd);
    EXPECT_NE(out.str().find("without an end"), std::string::npos) << out.str();
    EXPECT_NE(err.str().find("throng: the match did not end: stopped at 30.00 s"), std::string::npos)
        << err.str();
}

TEST(HeadlessMatch, BadLevelFileIsAnErrorNamingTheFile) {
    test_support::TempDir dir;
    // This is well-formed JSON with nothing but a name, so the complaint must come from the check
    // for required fields and name the first one expected here.
    std::ofstream(dir / "bad.json") << "{\"name\": \"x\"}";
    Options options;
    options.profile = dir.path();
    options.level = dir / "bad.json";
    std::ostringstream out, err;
    EXPECT_EQ(playHeadless(options, out, err).exitCode, 1);
    EXPECT_NE(err.str().find("bad.json: field 'startSpots'"), std::string::npos) << err.str();
}

// Levels that read well but cannot be played: each is a bad level (file, reason, exit 1)
// and nothing reaches the profile.
TEST(HeadlessMatch, LevelWhoseNavigationCannotBeBuiltIsABadLevel) {
    // The size is in map units along x and z; reason is the part of the error text that sets one
    // case apart from the other.
    struct Case {
        const char* what;
        float width, depth;
        const char* reason;
    };
    // A width of 3 is below the 4.2 minimum and 1300 is above the 614 maximum. The depth of 40
    // lies within both limits, so the width alone causes each refusal.
    const Case cases[] = {
        {"a map three units wide", 3.0f, 40.0f, "the navigation needs at least 4.2 units in x and in z"},
        {"a map wider than one tile", 1300.0f, 40.0f, "one navigation tile covers at most 614 units"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir;
        // The map's centre, used for the start spots and the player so that their positions lie
        // inside the bounds: 3 by 40 gives x 1.5 and z 20. Only the size of the map is then at
        // fault.
        const std::string at =
            "[" + std::to_string(c.width / 2) + ", 0, " + std::to_string(c.depth / 2) + "]";
        const std::string opponents = fiveRivals(nlohmann::json::parse(at)).dump();
        std::ofstream(dir / "narrow.json")
            << "{\"name\": \"Narrow\", \"map\": {\"min\": [0, 0, 0], \"max\": [" << c.width << ", 0, "
            << c.depth << "]}, \"startSpots\": [" << at << ", " << at << ", " << at << ", " << at
            << "], \"player\": {\"position\": " << at << "}, \"opponents\": " << opponents << "}";
        Options options;
        // The test doesn't create this folder, so a settings or events file found in it later can
        // only come from the run.
        options.profile = dir / "profile";
        options.level = dir / "narrow.json";
        std::ostringstream out, err;
        EXPECT_EQ(playHeadless(options, out, err).exitCode, 1);
        EXPECT_NE(err.str().find("narrow.json: the navigation mesh cannot be built: "), std::string::npos)
            << err.str();
        EXPECT_NE(err.str().find(c.reason), std::string::npos) << err.str();
        EXPECT_FALSE(std::filesystem::exists(dir / "profile" / "settings.txt"));
        EXPECT_FALSE(std::filesystem::exists(dir / "profile" / "events.jsonl"));
        EXPECT_EQ(out.str().find("levels played"), std::string::npos) << out.str();

        // A report on it is the same bad level, not a failed match.
        Options report;
        report.report = 2;
        report.jobs = 2;
        report.level = options.level;
        std::ostringstream reportOut, reportErr;
        EXPECT_EQ(playHeadless(report, reportOut, reportErr).exitCode, 1);
        EXPECT_NE(reportErr.str().find("throng: " + (dir / "narrow.json").string() +
                                       ": the navigation mesh cannot be built: "),
                  std::string::npos)
            << reportErr.str();
    }
}

} // namespace
