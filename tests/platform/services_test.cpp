/*
 * Drives the analytics and social services and the event log beneath them against a real file,
 * then reads that file back as JSON, one record per line. The fixture shares one event log, one
 * warning log and a clock set by hand, so a test sets the time before a call whose stamp it
 * checks. Analytics events wait in a buffer until dispatch, while social calls are recorded at
 * once. The later tests put obstacles in the file's way and check both which records survive and
 * that a single warning is logged.
 */
#include <gtest/gtest.h>

#include "support/full_disk.h"
#include "support/slurp.h"
#include "support/temp_dir.h"
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/event_log.h"
#include "platform/services/file_services.h"

using namespace throng;
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Members are destroyed in reverse order: the fixture's hold on `events` goes before the clock and
// log it was given, and the scratch directory goes last. Keep `events` declared after them.
struct ServicesTest : ::testing::Test {
    test_support::TempDir scratch; // removed with the fixture
    fs::path root;
    Log log;
    double now = 0.0;
    std::shared_ptr<EventLog> events;

    void SetUp() override {
        root = scratch.path();
        // The lambda captures the fixture, not a copy of `now`, so each call sees the value a test
        // set last.
        events = std::make_shared<EventLog>(EventLog::inProfile(root), &log, [this] { return now; });
    }

    // Reads the whole file afresh on each call. A file that does not exist yet gives an empty
    // list, while a cut line makes the parse throw, so tests that leave damaged lines split the
    // text themselves.
    std::vector<Json> records() const {
        std::vector<Json> out;
        std::ifstream in(events->file());
        for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
        return out;
    }
    // Ordered JSON keeps keys as they stand in the file; the default JSON type would sort them and
    // hide a wrong order.
    static std::vector<std::string> keys(const Json& object) {
        std::vector<std::string> out;
        for (const auto& [key, value] : object.items()) out.push_back(key);
        return out;
    }
};

} // namespace

TEST_F(ServicesTest, AnalyticsWritesOnlyOnDispatchWithTheTimeOfLogging) {
    FileAnalytics analytics(events);
    now = 1.5;
    analytics.logEvent("Level_Start4");
    now = 2.0;
    analytics.logEvent("Level_End4");
    EXPECT_TRUE(records().empty());

    // The clock moves on before dispatch so that a stamp taken at write time would read 9.0
    // instead of 1.5 and 2.0.
    now = 9.0;
    analytics.dispatch();
    analytics.dispatch(); // the buffer was cleared: nothing twice
    const auto lines = records();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(keys(lines[0]), (std::vector<std::string>{"service", "event", "parameters", "time"}));
    EXPECT_EQ(lines[0]["service"], "analytics");
    EXPECT_EQ(lines[0]["event"], "Level_Start4");
    EXPECT_EQ(lines[0]["parameters"], Json::object());
    EXPECT_EQ(lines[0]["time"], 1.5);
    EXPECT_EQ(lines[1]["event"], "Level_End4");
    EXPECT_EQ(lines[1]["time"], 2.0);
    EXPECT_EQ(analytics.bufferedCount(), 0u);
}

TEST_F(ServicesTest, SocialRecordsEachCallAtOnceWithParametersInOrder) {
    FileSocial social(events);
    EXPECT_FALSE(social.isInitialized());
    int completions = 0;
    now = 0.25;
    // The callback logs an event of its own, so finding "init" ahead of "activate_app" below shows
    // that init is recorded before the callback runs.
    social.init([&] {
        ++completions;
        social.activateApp();
    });
    EXPECT_TRUE(social.isInitialized());
    EXPECT_EQ(completions, 1);

    now = 3.0;
    social.logAppEvent(
        "fb_mobile_level_achieved4", std::nullopt,
        {{"fb_content_id", "Level_Start4"}, {"fb_description", "Level_Start4"}, {"fb_success", "1"}});
    // "zeta" before "alpha" would be swapped by any sorting. 2.5 is exact in a float, so it can be
    // compared with a double after the trip through text.
    social.logAppEvent("custom", 2.5f, {{"zeta", "z"}, {"alpha", "a"}});

    const auto lines = records();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["event"], "init");
    EXPECT_EQ(lines[1]["event"], "activate_app");
    EXPECT_EQ(lines[1]["time"], 0.25);
    for (const auto& line : lines) EXPECT_EQ(line["service"], "social");

    EXPECT_EQ(lines[2]["event"], "fb_mobile_level_achieved4");
    EXPECT_EQ(keys(lines[2]), (std::vector<std::string>{"service", "event", "parameters", "time"}));
    EXPECT_EQ(keys(lines[2]["parameters"]),
              (std::vector<std::string>{"fb_content_id", "fb_description", "fb_success"}));
    EXPECT_EQ(lines[2]["parameters"]["fb_description"], "Level_Start4");
    EXPECT_EQ(lines[2]["parameters"]["fb_success"], "1");
    EXPECT_EQ(lines[2]["time"], 3.0);

    // The sum takes its place before "time" only when one is passed; the record above, given
    // nullopt, has no such key.
    EXPECT_EQ(keys(lines[3]),
              (std::vector<std::string>{"service", "event", "parameters", "valueToSum", "time"}));
    EXPECT_EQ(keys(lines[3]["parameters"]), (std::vector<std::string>{"zeta", "alpha"}));
    EXPECT_EQ(lines[3]["valueToSum"], 2.5);
}

TEST_F(ServicesTest, EventLogAppendsToWhatEarlierRunsWrote) {
    // The temporary log is gone by the end of this statement and plays the earlier run.
    EventLog(events->file()).append("analytics", "earlier", Json::object(), 1.0);
    events->append("analytics", "later", Json::object(), 2.0);
    const auto lines = records();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "earlier");
    EXPECT_EQ(lines[1]["event"], "later");
}

TEST_F(ServicesTest, EventLogThatCannotOpenReportsOnceAndGoesOn) {
    // A path that runs through a regular file cannot be opened, whatever the user's permissions.
    std::ofstream(root / "blocker") << "a regular file";
    auto blocked = std::make_shared<EventLog>(root / "blocker" / "events.jsonl", &log);
    FileSocial social(blocked);
    ::testing::internal::CaptureStderr();
    social.activateApp();
    social.activateApp();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(blocked->failed());
    ASSERT_EQ(log.total(), 1u);
    EXPECT_NE(log.lines()[0].find((root / "blocker" / "events.jsonl").string()), std::string::npos);
    // Comparing the whole of stderr, not just searching it, also catches a second warning printed
    // but not logged.
    EXPECT_EQ(err, log.lines()[0] + "\n");
}

namespace {

// Every line of the file parses whole and ends in a newline.
void expectWholeLines(const std::string& text, std::size_t count) {
    // Checked first because getline drops the newline and would count an unended last line like
    // any other. A fatal failure here leaves only this helper, not the calling test.
    ASSERT_TRUE(text.empty() || text.back() == '\n') << text;
    std::size_t lines = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line); ++lines) {
        EXPECT_NO_THROW({
            const Json parsed = Json::parse(line); // named: both compilers warn of a dropped result
            (void)parsed;
        }) << line;
    }
    EXPECT_EQ(lines, count) << text;
}

} // namespace

// A full disk cuts no line: the append that does not fit leaves the file as it was, and the
// next one, once there is room, starts on a line of its own.
TEST_F(ServicesTest, AnAppendThatDoesNotFitLeavesOnlyWholeLines) {
    events->append("social", "first", Json::object(), 1.0);
    const std::string before = test_support::slurp(events->file());
    std::FILE* quiet = std::fopen("/dev/null", "w"); // the warning goes to the log only
    log.mirrorTo(quiet);
    {
        // The limit is ten bytes past the present size, less than the record needs, so the write
        // can begin but not finish. It lasts until the closing brace.
        test_support::FullDisk full(before.size() + 10); // part of the next line fits
        events->append("social", "fb_mobile_level_achieved0", Json{{"fb_description", "x"}}, 2.0);
    }
    // The mirror is detached before the stream is closed, so the log never holds a closed file.
    log.mirrorTo(nullptr);
    std::fclose(quiet);
    EXPECT_EQ(test_support::slurp(events->file()), before);
    ASSERT_EQ(log.total(), 1u);
    EXPECT_NE(log.lines()[0].find("events: cannot write " + events->file().string() + " (File too large)"),
              std::string::npos)
        << log.lines()[0];
    events->append("social", "after", Json::object(), 3.0);
    // Two lines, "first" and "after": the record that did not fit is not written later.
    expectWholeLines(test_support::slurp(events->file()), 2);
    EXPECT_EQ(records()[1]["event"], "after");
}

// A line an older game or a crash left without its newline is ended before the next record.
TEST_F(ServicesTest, AnUnendedLastLineIsEndedBeforeTheNextRecord) {
    const std::string earlier = "{\"service\":\"social\",\"event\":\"a\"}\n{\"cut";
    std::ofstream(events->file(), std::ios::binary) << earlier;
    events->append("social", "next", Json::object(), 1.0);
    events->append("social", "later", Json::object(), 2.0);
    const std::string text = test_support::slurp(events->file());
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with the old bytes, fragment included, plus one newline.
    EXPECT_EQ(text.rfind(earlier + "\n", 0), 0u) << text;
    std::istringstream lines(text);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    // The whole record, the fragment, "next" and "later". A newline added again before the second
    // append would make five. The fragment is not JSON, so all[1] is not parsed.
    ASSERT_EQ(all.size(), 4u) << text;
    EXPECT_EQ(Json::parse(all[2])["event"], "next");
    EXPECT_EQ(Json::parse(all[3])["event"], "later");
}

// Only a regular file is opened: a FIFO would hold the game in open() until a reader came.
// The records stay in memory, and the warning comes once.
TEST_F(ServicesTest, AnEventLogOnAFifoWarnsOnceAndKeepsTheRecordsInMemory) {
    // mkfifo fails if the path exists, so this must come before the first append.
    ASSERT_EQ(::mkfifo(events->file().c_str(), 0644), 0);
    FileSocial social(events);
    ::testing::internal::CaptureStderr();
    const auto began = std::chrono::steady_clock::now();
    social.activateApp();
    social.activateApp();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_LT(seconds, 5.0);
    EXPECT_TRUE(events->inMemory());
    ASSERT_EQ(events->kept().size(), 2u);
    // Read from memory, since records() would open the FIFO and wait for a writer.
    EXPECT_EQ(Json::parse(events->kept()[1])["event"], "activate_app");
    ASSERT_EQ(log.total(), 1u);
    EXPECT_EQ(log.lines()[0],
              "events: " + events->file().string() +
                  " is a FIFO, not a regular file; this game's events are kept in memory only");
    EXPECT_EQ(err, log.lines()[0] + "\n");
}
