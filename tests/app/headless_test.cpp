#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/headless.h"
#include "support/temp_dir.h"

using namespace throng;

namespace {

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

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
    EXPECT_NE(output.find("  49 s  clock   2"), std::string::npos) << output;
    EXPECT_NE(output.find("levels played 1"), std::string::npos);
    // The level start reached both services in the profile's event log.
    const std::string events = slurp(profile / "events.jsonl");
    EXPECT_NE(events.find("\"Level_Start0\""), std::string::npos) << events;
    EXPECT_NE(events.find("\"fb_mobile_level_achieved0\""), std::string::npos) << events;
}

TEST(HeadlessMatch, SameSeedSameMatch) {
    test_support::TempDir a, b;
    std::string outA, outB;
    const HeadlessRun runA = play(a.path(), 99, outA, true);
    const HeadlessRun runB = play(b.path(), 99, outB, true);
    EXPECT_EQ(runA.stateHash, runB.stateHash);
    EXPECT_EQ(runA.debugLog, runB.debugLog);
    EXPECT_EQ(slurp(a / "events.jsonl"), slurp(b / "events.jsonl"));
    EXPECT_FALSE(slurp(a / "events.jsonl").empty());
    EXPECT_EQ(outA.substr(outA.find('\n')), outB.substr(outB.find('\n'))); // all but the profile line
    // The bot walked the leader somewhere, and another seed walks it elsewhere.
    test_support::TempDir c;
    std::string outC;
    EXPECT_NE(play(c.path(), 100, outC, true).stateHash, runA.stateHash);
}

TEST(HeadlessMatch, BadLevelFileIsAnErrorNamingTheFile) {
    test_support::TempDir dir;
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
    struct Case {
        const char* what;
        float width, depth;
        const char* reason;
    };
    const Case cases[] = {
        {"a map three units wide", 3.0f, 40.0f, "the navigation needs at least 4.2 units in x and in z"},
        {"a map wider than one tile", 1300.0f, 40.0f, "one navigation tile covers at most 614 units"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir;
        const std::string at =
            "[" + std::to_string(c.width / 2) + ", 0, " + std::to_string(c.depth / 2) + "]";
        std::string opponents;
        for (const char* name : {"Ai_RED", "Ai_YELLOW", "Ai_GREEN", "Ai_BLACK", "Ai_Pink"})
            opponents += std::string(opponents.empty() ? "" : ", ") + "{\"name\": \"" + name +
                         "\", \"tag\": \"RedTeam\", \"color\": [255, 0, 0, 255], \"position\": " + at + "}";
        std::ofstream(dir / "narrow.json")
            << "{\"name\": \"Narrow\", \"map\": {\"min\": [0, 0, 0], \"max\": [" << c.width << ", 0, "
            << c.depth << "]}, \"startSpots\": [" << at << ", " << at << ", " << at << ", " << at
            << "], \"player\": {\"position\": " << at << "}, \"opponents\": [" << opponents << "]}";
        Options options;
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
    }
}

} // namespace
