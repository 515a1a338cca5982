/*
 * Plays whole headless games and checks what they leave behind: exit code, output streams, state
 * hash, summary, settings, event log and timeline. Each test fills in Options, mostly over a
 * TempDir that holds the profile and any script, and reads the files back once the run has
 * returned. Where play has to be steered, the bot or a script file does it. Most runs go through
 * play(), which captures both streams; one test calls playLevel itself because it alters the level
 * in memory first.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/headless.h"
#include "level/level_data.h"
#include "platform/store/store.h"
#include "support/slurp.h"
#include "support/temp_dir.h"

using namespace throng;
using throng::test_support::TempDir;

namespace {

using throng::test_support::slurp;

// Both streams are kept as strings so that a test can search them after the run and print err when
// an exit code is wrong.
struct Played {
    HeadlessRun run;
    std::string out, err;
};

// Options come in by value, so forcing headless leaves the caller's copy alone and a test can
// change one field and play again.
Played play(Options options) {
    options.headless = true;
    std::ostringstream out, err;
    Played p;
    p.run = playHeadless(options, out, err);
    p.out = out.str();
    p.err = err.str();
    return p;
}

// The lines that close each match ("match 1 over at ...: ..., state ...").
std::vector<std::string> closingLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    // rfind with position 0 can match only at the very start, so "match 1 over at ..." is kept and
    // a line with "match" further along is not.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("match ", 0) == 0) lines.push_back(line);
    return lines;
}

// The "service event" pairs of a profile's event log, app activations left out.
std::vector<std::string> levelEvents(const std::filesystem::path& profile) {
    std::vector<std::string> out;
    // A profile without an event log gives an empty list, since the stream fails to open and the
    // loop never runs.
    std::ifstream in(profile / "events.jsonl");
    for (std::string line; std::getline(in, line);) {
        const auto record = nlohmann::json::parse(line);
        const std::string event = record["event"];
        // Only the prefix is compared, so the number at the end stays in the result:
        // "Level_Start0" and "Level_Start1" remain different entries. The order is that of the
        // log.
        if (event.rfind("Level_", 0) == 0 || event.rfind("fb_mobile_level_achieved", 0) == 0)
            out.push_back(std::string(record["service"]) + " " + event);
    }
    return out;
}

TEST(Session, ARecordedBotRunReplaysExactlyWithoutTheBot) {
    TempDir dir;
    Options bot;
    bot.bot = true;
    bot.seed = 12;
    bot.matches = 2;
    bot.profile = dir / "a";
    bot.record = dir / "input.txt";
    bot.summary = dir / "a.json";
    const Played first = play(bot);
    ASSERT_EQ(first.run.exitCode, 0) << first.err;

    // The replay gets the same seed and match count but its own profile, so nothing the first run
    // saved can leak into the second.
    Options replay;
    replay.seed = 12;
    replay.matches = 2;
    replay.profile = dir / "b";
    replay.input = dir / "input.txt";
    replay.summary = dir / "b.json";
    const Played second = play(replay);
    ASSERT_EQ(second.run.exitCode, 0) << second.err;

    // Whole files are compared as text, so one differing number or a changed order of events fails
    // the test.
    EXPECT_EQ(slurp(dir / "a.json"), slurp(dir / "b.json"));
    EXPECT_EQ(slurp(dir / "a" / "events.jsonl"), slurp(dir / "b" / "events.jsonl"));
    // The same closing lines, state hash included: the bot is no part of the game's state.
    EXPECT_EQ(closingLines(first.out), closingLines(second.out));
    EXPECT_EQ(first.run.stateHash, second.run.stateHash);
    EXPECT_EQ(slurp(dir / "a" / "settings.txt"), slurp(dir / "b" / "settings.txt"));
    const auto summary = nlohmann::json::parse(slurp(dir / "a.json"));
    EXPECT_EQ(summary["seed"], 12);
    EXPECT_EQ(summary["level"], "arena.json");
    // An assertion that stops the test here keeps the loop below from passing on an empty list.
    ASSERT_EQ(summary["matches"].size(), 2u);
    for (const auto& m : summary["matches"]) {
        for (const char* key : {"crowds", "results", "award", "passed", "houses", "eliminated", "settings"})
            EXPECT_TRUE(m.contains(key)) << key;
        EXPECT_EQ(m["results"].size(), 8u);
    }
}

TEST(Session, ThreeMatchesInARowReportEveryStartAndEnd) {
    TempDir profile;
    Options options;
    options.bot = true;
    options.seed = 4;
    options.matches = 3;
    options.profile = profile.path();
    const Played p = play(options);
    ASSERT_EQ(p.run.exitCode, 0) << p.err;
    EXPECT_NE(p.out.find("match 3 over at"), std::string::npos) << p.out;
    // A start carries the number of levels finished so far and an end carries one more, so the end
    // of match 1 and the start of match 2 both carry 1. Each event goes to analytics first, then
    // to social.
    const std::vector<std::string> expected{
        "analytics Level_Start0", "social fb_mobile_level_achieved0",
        "analytics Level_End1",   "social fb_mobile_level_achieved1",
        "analytics Level_Start1", "social fb_mobile_level_achieved1",
        "analytics Level_End2",   "social fb_mobile_level_achieved2",
        "analytics Level_Start2", "social fb_mobile_level_achieved2",
        "analytics Level_End3",   "social fb_mobile_level_achieved3",
    };
    EXPECT_EQ(levelEvents(profile.path()), expected);
    // The newline is part of the search so that a longer number such as 30 can't pass for 3.
    EXPECT_NE(slurp(profile / "settings.txt").find("Levels 3\n"), std::string::npos)
        << slurp(profile / "settings.txt");
}

TEST(Session, AScriptBuysUpgradesPlaysAndCollects) {
    TempDir dir;
    // The folder has to exist first, because ofstream creates files but not directories. Each
    // unnamed stream closes at the end of its statement, so the text is on disk before the run.
    std::filesystem::create_directories(dir / "p");
    // 25 coins: the first crowd upgrade (10) is bought, the second (20) is refused with 15 left,
    // and the hidden collect button can't be pressed before the results.
    std::ofstream(dir / "p" / "settings.txt") << "PlayerScore 25\n";
    std::ofstream(dir / "script.txt")
        << "at 0.1 press collect\n"
           "at 0.2 press upgrade_crowd\n"
           "at 0.3 press upgrade_crowd\n"
           "at 0.5 press start\n"
           "at 0.6 press upgrade_crowd   # the panel left with the starting screen\n"
           "at 1 stick 1 0\n"
           "on results press collect\n";
    Options options;
    options.seed = 2;
    options.profile = dir / "p";
    options.input = dir / "script.txt";
    options.summary = dir / "s.json";
    const Played p = play(options);
    ASSERT_EQ(p.run.exitCode, 0) << p.err;
    // The match is copied out of the parsed document, which is gone after this statement; settings
    // below then refers into that copy.
    const auto match = nlohmann::json::parse(slurp(dir / "s.json"))["matches"][0];
    const auto& settings = match["settings"];
    EXPECT_EQ(settings["Upgrade1"], 20);
    EXPECT_EQ(settings["PlayerAmount"], 8);
    const int award = match["award"];
    // 25 - 10 leaves 15. A collect credited twice would show as 15 plus two awards.
    EXPECT_EQ(settings["PlayerScore"], 15 + award); // one purchase, then the collect's credit once
    // The early collect press credited nothing and reported no level end: one end, after the results.
    int ends = 0;
    // The comparison adds 1 for each entry that starts with the prefix.
    for (const std::string& e : levelEvents(dir / "p")) ends += e.rfind("analytics Level_End", 0) == 0;
    EXPECT_EQ(ends, 1);
}

TEST(Session, BadInputFilesAndMissingEndsAreFailures) {
    TempDir dir;
    std::ofstream(dir / "bad.txt") << "at 1 press start\nat 0.5 stick 2 0\n";
    Options options;
    options.profile = dir / "p";
    options.input = dir / "bad.txt";
    Played p = play(options);
    EXPECT_EQ(p.run.exitCode, 1);
    EXPECT_NE(p.err.find("bad.txt:2: times go backwards"), std::string::npos) << p.err;
    // The bad script stops the run before any settings are saved to the profile.
    EXPECT_FALSE(std::filesystem::exists(dir / "p" / "settings.txt"));

    // A script that never presses start: the match is never released and never ends.
    std::ofstream(dir / "idle.txt") << "at 1 stick 0 1\n";
    options.input = dir / "idle.txt";
    options.level = std::filesystem::path(THRONG_LEVELS_DIR) / "arena.json";
    p = play(options);
    EXPECT_EQ(p.run.exitCode, kExitMatchDidNotEnd);
    EXPECT_NE(p.err.find("the match did not end"), std::string::npos) << p.err;
    EXPECT_NE(p.err.find("start was never pressed"), std::string::npos) << p.err;
}

// The clock counts from the start press, and so does the run's patience: a late start on a
// short level still plays the whole match.
TEST(Session, TheDeadlineCountsFromTheStartPress) {
    TempDir dir;
    std::ofstream(dir / "late.txt") << "at 40 press start\non results press collect\n";
    LevelData level = loadLevelFile(std::filesystem::path(THRONG_LEVELS_DIR) / "arena.json");
    // With the start pressed at 40, a 5 second match ends at about 45. A deadline counted from the
    // beginning of the run could cut it off.
    level.matchSeconds = 5;
    Options options;
    options.headless = true;
    options.profile = dir / "p";
    options.input = dir / "late.txt";
    std::ostringstream out, err;
    const HeadlessRun run = playLevel(level, options, out, err);
    EXPECT_EQ(run.exitCode, 0) << err.str();
    // The 4 is the first digit of a time in the forties; the check on run.seconds below holds it
    // to at least 45.
    EXPECT_NE(out.str().find("match over at 4"), std::string::npos) << out.str();
    EXPECT_GE(run.seconds, 45.0);
}

TEST(Session, TimelineOfAShortMatchHasEveryTeamUpToTheEnd) {
    TempDir dir;
    Options options;
    options.bot = true;
    options.seed = 8;
    options.profile = dir / "p";
    options.timeline = dir / "t.svg";
    const Played p = play(options);
    ASSERT_EQ(p.run.exitCode, 0) << p.err;
    const std::string svg = slurp(dir / "t.svg");
    for (const char* tag : {"PlayerTeam", "RedTeam", "YellowTeam", "GreenTeam", "BlackTeam", "PinkTeam"})
        EXPECT_NE(svg.find(std::string("data-team=\"") + tag + "\""), std::string::npos) << tag;
    EXPECT_NE(svg.find("class=\"end\""), std::string::npos);
    // The closing tag and its newline are 7 characters, so this holds only if they are the last
    // thing in the file.
    EXPECT_EQ(svg.rfind("</svg>\n"), svg.size() - 7);
}

TEST(Session, AReportIsTheSameWhateverTheNumberOfJobs) {
    Options options;
    options.report = 4;
    options.seed = 30;
    options.jobs = 1;
    const Played one = play(options);
    options.jobs = 4;
    // The same options are played again with only jobs changed. Equal text means the order of the
    // report can't depend on which match finishes first.
    const Played four = play(options);
    ASSERT_EQ(one.run.exitCode, 0) << one.err;
    ASSERT_EQ(four.run.exitCode, 0) << four.err;
    EXPECT_EQ(one.out, four.out);
    EXPECT_NE(one.out.find("report: 4 matches of Arena, seeds 30 to 33"), std::string::npos) << one.out;
}

// Steps for a match the run never reaches would be dropped without a word; the first of
// them is named.
TEST(Session, ScriptLinesPastTheLastMatchAreWarnedAbout) {
    TempDir dir;
    std::filesystem::create_directories(dir / "p");
    std::ofstream(dir / "p" / "settings.txt") << "PlayerAmount 3\n"; // the match ends at once
    std::ofstream(dir / "script.txt") << "at 0.1 press start\n"
                                         "on results press collect\n"
                                         "match 2\n"
                                         "at 0.1 press start\n";
    Options options;
    options.profile = dir / "p";
    options.input = dir / "script.txt";
    const Played p = play(options);
    EXPECT_EQ(p.run.exitCode, 0) << p.err;
    EXPECT_NE(p.err.find("throng: warning: " + (dir / "script.txt").string() +
                         ":4: match 2 is past the 1 match this run plays (--matches)"),
              std::string::npos)
        << p.err;
}

// A second game on a profile another game holds keeps its settings and its events in
// memory: the profile's event log has one writer, as its settings do.
TEST(Session, ASecondGameOnAHeldProfileWritesNothingToIt) {
    TempDir dir;
    std::filesystem::create_directories(dir / "p");
    std::ofstream(dir / "p" / "settings.txt") << "PlayerAmount 3\n";
    // The child signals on ready that it holds the profile; the parent signals on done that it may
    // let go.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) { // the first game: holds the profile until told
        Store store;
        store.open(dir / "p");
        char c = 1;
        // The byte is sent only after the store is open, and the read then blocks until the parent
        // has played. _exit leaves without running the test program's exit handlers a second time
        // in the child.
        if (::write(ready[1], &c, 1) != 1 || ::read(done[0], &c, 1) != 1) ::_exit(2);
        ::_exit(0);
    }
    char c = 0;
    // Waiting for the byte rules out a race in which this game opens the profile first.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    Options options;
    options.profile = dir / "p";
    const Played p = play(options);
    // Released only after play() has returned, so the profile stays held for the whole run.
    ASSERT_EQ(::write(done[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);

    EXPECT_EQ(p.run.exitCode, 0) << p.err;
    EXPECT_NE(p.out.find("levels played 1"), std::string::npos) << p.out; // played, in memory
    // The file must still be exactly the text written above, even though a level was played.
    EXPECT_EQ(slurp(dir / "p" / "settings.txt"), "PlayerAmount 3\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "p" / "events.jsonl"));
    const std::string warning = "events: another game is using the profile " + (dir / "p").string() +
                                "; this game's events are kept in memory only";
    EXPECT_NE(std::find(p.run.debugLog.begin(), p.run.debugLog.end(), warning), p.run.debugLog.end());
}

} // namespace
