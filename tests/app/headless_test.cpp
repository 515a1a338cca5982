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

TEST(HeadlessMatch, SmallStartingCrowdEndsAtTheFirstTick) {
    test_support::TempDir profile;
    std::ofstream(profile / "settings.txt") << "PlayerAmount 3\n";
    std::string output;
    const HeadlessRun run = play(profile.path(), 7, output);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(output.find("match over at 1.03 s: clock -1"), std::string::npos) << output;
}

TEST(HeadlessMatch, MatchThatStopsWithoutAnEndIsAFailure) {
    test_support::TempDir profile;
    LevelData level = loadLevelFile(defaultLevelFile());
    level.matchSeconds = 0; // a clock that never counts
    Options options;
    options.headless = true;
    options.profile = profile.path();
    std::ostringstream out, err;
    const HeadlessRun run = playLevel(level, options, out, err);
    EXPECT_EQ(run.exitCode, kExitMatchDidNotEnd);
    EXPECT_NE(out.str().find("without an end"), std::string::npos) << out.str();
    EXPECT_NE(err.str().find("throng: the match did not end: stopped at 30.00 s"), std::string::npos)
        << err.str();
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

} // namespace
