/*
 * Exercises Store, which keeps named integers in a settings.txt file, against real files, links,
 * pipes and processes. A typical test puts some bytes or an obstacle into its scratch folder,
 * opens a Store there, sets values, and then compares what the store returns from memory, what the
 * folder holds on disk and what reached the log. Saving happens inside setInt, so the file can be
 * read straight after it. A second Store opened on the same folder stands for the next run of the
 * game. The two tests that need a rival game fork a child and use a pair of pipes to fix the order
 * of steps.
 */
#include <gtest/gtest.h>

#include "support/full_disk.h"
#include "support/temp_dir.h"
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/store.h"

using namespace throng;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps carriage returns, NULs and a byte order mark as they are. A file that can't be
// opened reads as an empty string, so comparing with expected text also fails when the file is
// missing.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The stream closes on return, so a Store opened next sees all the bytes.
// The folder must exist already, since a failed open isn't reported here.
void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder per test under the system temp folder, removed afterwards.
struct StoreTest : ::testing::Test {
    test_support::TempDir scratch; // removed with the fixture
    fs::path root;
    // Shared by the stores a test opens with it, so total() adds up over all of them; tests that
    // loop over cases clear it for each one.
    Log log;

    void SetUp() override { root = scratch.path(); }

    // Looks at the folder itself, not below it. Directory order is unspecified, hence the sort; a
    // missing folder throws and so fails the test.
    static std::vector<fs::path> filesStartingWith(const fs::path& folder, const std::string& prefix) {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with(prefix)) out.push_back(entry.path());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Matches on the prefix alone, so the tests don't depend on how the rest of the name is made
    // unique.
    static std::vector<fs::path> damagedFiles(const fs::path& folder) {
        return filesStartingWith(folder, "settings.damaged-");
    }
    static std::vector<fs::path> tempFiles(const fs::path& folder) {
        return filesStartingWith(folder, "settings.txt.tmp");
    }
};

// Sets (or clears) an environment variable for one scope.
struct EnvGuard {
    std::string name;
    // Empty optional means the variable wasn't set at all, which the destructor must restore
    // differently from a variable set to some value.
    std::optional<std::string> saved;
    // Only remembers the value; the test makes its own changes afterwards. The text is copied
    // because a later setenv may invalidate the pointer getenv returned.
    explicit EnvGuard(std::string n) : name(std::move(n)) {
        if (const char* v = std::getenv(name.c_str())) saved = v;
    }
    // Runs on an early return from a failed ASSERT too, so later tests in this process see the
    // environment as it was.
    ~EnvGuard() {
        if (saved)
            ::setenv(name.c_str(), saved->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
};

} // namespace

TEST_F(StoreTest, ValuesSurviveIntoAFreshStoreAndTheFileIsSortedLines) {
    const fs::path folder = root / "a" / "b"; // created by open
    {
        Store store;
        store.open(folder, &log);
        EXPECT_TRUE(store.persistent());
        store.setInt("PlayerScore", 40);
        store.setInt("Levels", 3);
        store.setInt("PlayerCash", INT_MIN);
        store.setInt("houseLev", INT_MAX);
        store.setInt("Levels", 4);
    }
    // Keys are in byte order, where capitals come before small letters: houseLev follows
    // PlayerScore. Levels was set to 3 and then 4 and has one line, with the later value.
    EXPECT_EQ(readBytes(folder / "settings.txt"),
              "Levels 4\nPlayerCash -2147483648\nPlayerScore 40\nhouseLev 2147483647\n");
    EXPECT_TRUE(tempFiles(folder).empty());

    Store fresh;
    fresh.open(folder, &log);
    EXPECT_EQ(fresh.getInt("Levels"), 4);
    EXPECT_EQ(fresh.getInt("PlayerScore"), 40);
    // The default of 100 would show if the smallest int were lost or taken for a missing value.
    EXPECT_EQ(fresh.getInt("PlayerCash", 100), INT_MIN);
    EXPECT_EQ(fresh.getInt("houseLev"), INT_MAX);
    EXPECT_FALSE(fresh.hasKey("Upgrade1"));
    EXPECT_EQ(log.total(), 0u);
}

TEST_F(StoreTest, MissingOrEmptyFileReadsDefaultsWithoutWarning) {
    Store missing;
    missing.open(root, &log);
    EXPECT_EQ(missing.getInt("PlayerCash", 100), 100);
    EXPECT_FALSE(missing.hasKey("Levels"));
    EXPECT_FALSE(fs::exists(root / "settings.txt")); // nothing written until a value is set

    writeBytes(root / "settings.txt", "");
    Store empty;
    empty.open(root, &log);
    EXPECT_TRUE(empty.values().empty());
    EXPECT_TRUE(empty.persistent());
    EXPECT_TRUE(damagedFiles(root).empty());
    EXPECT_EQ(log.total(), 0u);
}

TEST_F(StoreTest, AValueOutsideItsKeysBoundsIsRefusedOnceWithAWarningAndTheFileKept) {
    const std::string bytes = "CrowdDetail 5000000\nLevels 3\n";
    writeBytes(root / "settings.txt", bytes);
    Store store;
    ::testing::internal::CaptureStderr();
    store.open(root, &log);
    // The arguments after the key are the default, the least and the greatest value. 5000000 is
    // above 1000000, so the default 0 comes back; the same call again must add no second warning.
    EXPECT_EQ(store.getInt("CrowdDetail", 0, 0, 1000000), 0);
    EXPECT_EQ(store.getInt("CrowdDetail", 0, 0, 1000000), 0);
    EXPECT_EQ(store.getInt("Levels", 0, 0, 10), 3);                 // in bounds
    // The default is handed back as it is, even though -7 lies outside 0 to 10: the bounds apply
    // to stored values.
    EXPECT_EQ(store.getInt("PlayerScore", -7, 0, 10), -7);          // absent: no warning
    // The refused value is still held in memory, and the upper bound is inclusive, so a reader
    // with a wider range gets it.
    EXPECT_EQ(store.getInt("CrowdDetail", 0, 0, 5000000), 5000000); // bounds are the reader's
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(log.total(), 1u);
    const std::string warning = log.lines()[0];
    for (const std::string& part :
         {(root / "settings.txt").string(), std::string("\"CrowdDetail\" holds 5000000"),
          std::string("expected 0 to 1000000")})
        EXPECT_NE(warning.find(part), std::string::npos) << warning;
    EXPECT_EQ(err, warning + "\n");
    EXPECT_EQ(readBytes(root / "settings.txt"), bytes); // nothing else in the profile is lost
    EXPECT_TRUE(damagedFiles(root).empty());
}

TEST_F(StoreTest, UnchangedValueIsNotWrittenAgain) {
    Store store;
    store.open(root, &log);
    int writes = 0;
    // The hook runs once per save, just before the temp file takes the real name, which makes it a
    // counter of writes. Of the three calls below, the second changes nothing, so two writes are
    // expected.
    store.beforeRename = [&] { ++writes; };
    store.setInt("Levels", 1);
    store.setInt("Levels", 1);
    store.setInt("Levels", 2);
    EXPECT_EQ(writes, 2);
}

TEST_F(StoreTest, DamagedFileIsSetAsideAndDefaultsAreUsed) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Several cases begin with a sound line, to show that one bad line rejects the whole file. In
    // "number cut short" the last line lacks its newline, so the 1 could be the start of a longer
    // number. The junk string gives its length, 11, because it starts with a NUL, where a plain C
    // string would end. -2147483649 is one below the smallest int.
    const std::vector<Case> cases = {
        {"truncated line", "Levels 3\nPlayerSc"},
        {"number cut short", "Levels 3\nPlayerScore 1"},
        {"binary junk with NUL", std::string("\x00\xff\x13junk\x00 7\n", 11)},
        {"key without value", "Levels\n"},
        {"two values", "Levels 1 2\n"},
        {"not a number", "Levels abc\n"},
        {"lone minus", "Levels -\n"},
        {"out of range", "Levels 99999999999\n"},
        {"below range", "Levels -2147483649\n"},
        {"repeated key", "Levels 1\nLevels 2\n"},
        {"blank line", "Levels 1\n\nPlayerScore 2\n"},
        {"carriage return", "Levels 1\r\n"},
        {"larger than 1 MiB",
         [] {
             std::string big;
             // Every line is well formed and every key differs, so the size is the only thing
             // wrong. The loop stops with the first line that takes the text past kMaxBytes.
             for (int i = 0; big.size() <= Store::kMaxBytes; ++i) big += "K" + std::to_string(i) + " 1\n";
             return big;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder per case keeps the count of damaged files at one, whatever the earlier cases
        // left behind.
        const fs::path folder = root / c.what;
        fs::create_directories(folder);
        writeBytes(folder / "settings.txt", c.bytes);
        log.clear();

        Store store;
        ::testing::internal::CaptureStderr();
        store.open(folder, &log);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // 7 is the default; a store that kept the good lines before the damage would answer 3 or 1
        // in some of the cases.
        EXPECT_EQ(store.getInt("Levels", 7), 7);
        EXPECT_TRUE(store.values().empty());
        EXPECT_TRUE(store.persistent());

        const auto damaged = damagedFiles(folder);
        ASSERT_EQ(damaged.size(), 1u);
        EXPECT_EQ(readBytes(damaged[0]), c.bytes);
        EXPECT_FALSE(fs::exists(folder / "settings.txt"));
        ASSERT_EQ(log.total(), 1u);
        const std::string warning = log.lines()[0];
        EXPECT_NE(warning.find((folder / "settings.txt").string()), std::string::npos) << warning;
        EXPECT_NE(warning.find(damaged[0].string()), std::string::npos) << warning;
        // The warning goes to stderr exactly as logged, plus a newline, and nothing else is
        // printed.
        EXPECT_EQ(err, warning + "\n");

        // Setting the damaged file aside leaves the name free, so saving works at once, and the
        // next open finds a sound file and sets nothing more aside.
        store.setInt("Levels", 5);
        Store fresh;
        fresh.open(folder, &log);
        EXPECT_EQ(fresh.getInt("Levels"), 5);
        EXPECT_EQ(damagedFiles(folder).size(), 1u);
    }
}

TEST_F(StoreTest, SecondDamagedFileDoesNotOverwriteTheFirst) {
    ::testing::internal::CaptureStderr();
    writeBytes(root / "settings.txt", "first junk");
    // The temporary store is gone at the end of the statement, before the next junk is written.
    Store().open(root, &log);
    writeBytes(root / "settings.txt", "second junk");
    Store().open(root, &log);
    ::testing::internal::GetCapturedStderr();

    std::vector<std::string> kept;
    // Compares contents rather than names; they are sorted because the order of the names needn't
    // follow the order of the events.
    for (const auto& p : damagedFiles(root)) kept.push_back(readBytes(p));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first junk", "second junk"}));
}

TEST_F(StoreTest, BoundaryNumbersAndLeadingZerosAreAccepted) {
    // The two ends of the int range must pass, as the damaged cases refuse the number just below
    // it. 007 is read as decimal 7.
    writeBytes(root / "settings.txt", "A 2147483647\nB -2147483648\nC 007\nD -0\n");
    Store store;
    store.open(root, &log);
    EXPECT_EQ(store.getInt("A"), INT_MAX);
    EXPECT_EQ(store.getInt("B"), INT_MIN);
    EXPECT_EQ(store.getInt("C"), 7);
    // The default 9 tells a stored -0, which reads as 0, from a missing key.
    EXPECT_EQ(store.getInt("D", 9), 0);
    EXPECT_TRUE(damagedFiles(root).empty());
}

TEST_F(StoreTest, CrashBetweenTempFileAndRenameKeepsThePreviousSave) {
    Store store;
    store.open(root, &log);
    store.setInt("Levels", 1);
    // Throws when the temp file is complete but not yet renamed, the moment at which a crash would
    // leave both the old save and the new temp file on disk.
    store.beforeRename = [] { throw std::runtime_error("crash"); };
    EXPECT_THROW(store.setInt("Levels", 2), std::runtime_error);
    EXPECT_THROW(store.setInt("PlayerScore", 9), std::runtime_error);
    // Memory agrees with the disk: the interrupted writes never happened.
    EXPECT_EQ(store.getInt("Levels"), 1);
    EXPECT_FALSE(store.hasKey("PlayerScore"));
    // Each save has a temp file of its own; both crashed ones are still there.
    std::vector<std::string> temps;
    for (const fs::path& p : tempFiles(root)) temps.push_back(readBytes(p));
    std::sort(temps.begin(), temps.end());
    // The PlayerScore file says Levels 1, not 2: the first failed change was undone in memory
    // before the second save was put together.
    EXPECT_EQ(temps, (std::vector<std::string>{"Levels 1\nPlayerScore 9\n", "Levels 2\n"}));

    Store fresh;
    fresh.open(root, &log);
    EXPECT_EQ(fresh.getInt("Levels"), 1);
    EXPECT_FALSE(fresh.hasKey("PlayerScore"));
    // Opening the profile clears away temp files left by interrupted saves, without taking their
    // values over.
    EXPECT_TRUE(tempFiles(root).empty());
    EXPECT_TRUE(damagedFiles(root).empty());

    // Without the hook the same store can save again; the earlier exceptions left it usable.
    store.beforeRename = nullptr;
    store.setInt("Levels", 2);
    Store after;
    after.open(root, &log);
    EXPECT_EQ(after.getInt("Levels"), 2);
}

TEST_F(StoreTest, DefaultFolderFollowsXdgDataHome) {
    EnvGuard xdg("XDG_DATA_HOME"), home("HOME");
    ::setenv("HOME", "/home/tester", 1);
    ::setenv("XDG_DATA_HOME", "/data/here", 1);
    // HOME is set as well, so this shows that XDG_DATA_HOME comes first.
    EXPECT_EQ(Store::defaultFolder(), fs::path("/data/here/throng"));
    ::setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(Store::defaultFolder(), fs::path("/home/tester/.local/share/throng"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Store::defaultFolder(), fs::path("/home/tester/.local/share/throng"));
}

TEST_F(StoreTest, FolderThatCannotBeCreatedIsReportedOnceAndValuesStayInMemory) {
    // A regular file in the middle of the path makes creating the folder fail for any user,
    // whereas removed permissions wouldn't stop root.
    writeBytes(root / "blocker", "a regular file");
    const fs::path folder = root / "blocker" / "profile";
    Store store;
    ::testing::internal::CaptureStderr();
    store.open(folder, &log);
    store.setInt("Levels", 1);
    store.setInt("Levels", 2);
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_FALSE(store.persistent());
    EXPECT_EQ(store.getInt("Levels"), 2);
    // One warning covers the failed open and both changes after it.
    ASSERT_EQ(log.total(), 1u);
    EXPECT_NE(log.lines()[0].find(folder.string()), std::string::npos) << log.lines()[0];
    EXPECT_EQ(err, log.lines()[0] + "\n");
}

TEST_F(StoreTest, WriteFailureIsReportedOnceAndTheGameGoesOn) {
    Store store;
    ::testing::internal::CaptureStderr();
    store.open(root, &log);
    EXPECT_TRUE(store.persistent());
    // The store has already opened well, so this failure first shows in setInt. The store isn't
    // expected to create the folder again.
    fs::remove_all(root); // the temp file cannot be created
    store.setInt("Levels", 1);
    store.setInt("Levels", 2);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(store.persistent());
    EXPECT_EQ(store.getInt("Levels"), 2);
    ASSERT_EQ(log.total(), 1u);
    EXPECT_NE(log.lines()[0].find(root.string()), std::string::npos) << log.lines()[0];
    EXPECT_FALSE(fs::exists(root / "settings.txt"));
}

// Every save writes the whole file, so one that failed (a full disk) loses nothing once the
// next one succeeds: the store keeps trying, and says so once per run of failures.
TEST_F(StoreTest, ASaveThatFailedIsRetriedByTheNextChange) {
    Store store;
    store.open(root, &log);
    store.setInt("Levels", 1);
    std::FILE* quiet = std::fopen("/dev/null", "w"); // the warnings go to the log only
    log.mirrorTo(quiet);
    {
        // That text is 9 bytes long, so the write fails partway. The message checked below ends in
        // the system's text for EFBIG.
        test_support::FullDisk full(4); // "Levels 2\n" does not fit
        store.setInt("Levels", 2);
        store.setInt("Levels", 3);
        EXPECT_FALSE(store.persistent());
    }
    EXPECT_EQ(readBytes(root / "settings.txt"), "Levels 1\n");
    // The half-written temp file must be removed by the save that failed.
    EXPECT_TRUE(tempFiles(root).empty());
    // Changes one key, yet the file must also gain Levels 3 from the failed saves, since it is
    // written from everything in memory.
    store.setInt("PlayerScore", 5); // the disk has room again
    // The log must let go of the stream before it is closed, or its next line would go to a closed
    // FILE.
    log.mirrorTo(nullptr);
    std::fclose(quiet);

    EXPECT_TRUE(store.persistent());
    EXPECT_EQ(readBytes(root / "settings.txt"), "Levels 3\nPlayerScore 5\n");
    // Two failed saves in a row give one line and the recovery gives the other.
    ASSERT_EQ(log.total(), 2u);
    EXPECT_NE(log.lines()[0].find("cannot save to " + (root / "settings.txt").string() +
                                  " (writing the temp file: File too large)"),
              std::string::npos)
        << log.lines()[0];
    EXPECT_NE(log.lines()[1].find("saved to " + (root / "settings.txt").string() + " again"),
              std::string::npos)
        << log.lines()[1];
}

// A lock that can't be taken at all (here a link, which the lock never follows) must not
// let two games write one profile: this one warns and keeps its changes in memory.
TEST_F(StoreTest, ALockThatCannotBeTakenKeepsTheChangesInMemory) {
    writeBytes(root / "settings.txt", "Levels 3\n");
    // The link's target exists, so the lock is refused for being a link and not for pointing
    // nowhere.
    writeBytes(root / "elsewhere", "");
    fs::create_symlink("elsewhere", root / "settings.lock");
    Store store;
    ::testing::internal::CaptureStderr();
    store.open(root, &log);
    store.setInt("Levels", 4);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(store.persistent());
    // Being unable to lock is kept apart from finding the lock taken, although both stop the
    // saving.
    EXPECT_FALSE(store.heldByAnotherGame());
    EXPECT_EQ(store.getInt("Levels"), 4);
    EXPECT_EQ(readBytes(root / "settings.txt"), "Levels 3\n");
    ASSERT_EQ(log.total(), 1u);
    EXPECT_NE(log.lines()[0].find("cannot take the profile's lock " + (root / "settings.lock").string()),
              std::string::npos)
        << log.lines()[0];
}

// A lock file the game may only read (a profile copied from another user, say) still
// keeps a second game out: flock needs no write access.
TEST_F(StoreTest, AReadOnlyLockFileStillKeepsASecondGameOut) {
    writeBytes(root / "settings.lock", "");
    ::chmod((root / "settings.lock").c_str(), 0444);
    {
        Store alone;
        // This store is closed again before the fork; a flock belongs to the open file, which a
        // child would otherwise inherit along with the lock.
        alone.open(root, &log);
        alone.setInt("Levels", 1);
        EXPECT_TRUE(alone.persistent());
        EXPECT_EQ(readBytes(root / "settings.txt"), "Levels 1\n");
    }
    // The child reports on ready once it has opened the profile, then waits on done until the
    // parent has finished its checks.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) { // holds the profile until told
        Store store;
        store.open(root);
        // Sends whether the child really got the profile, so that the parent's checks aren't made
        // against a child that failed to lock.
        char c = store.persistent() ? 1 : 0;
        // The read blocks, keeping the store and its lock alive. The child leaves by _exit, which
        // skips destructors, so it doesn't remove the scratch folder the parent still uses. Exit
        // code 2 means a pipe failed.
        if (::write(ready[1], &c, 1) != 1 || ::read(done[0], &c, 1) != 1) ::_exit(2);
        ::_exit(0);
    }
    char c = 0;
    // Waits here until the child has opened the profile; without this the second store might get
    // the lock first.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 1);
    Store second;
    ::testing::internal::CaptureStderr();
    second.open(root, &log);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(second.heldByAnotherGame());
    EXPECT_FALSE(second.persistent());
    ASSERT_EQ(::write(done[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

TEST_F(StoreTest, UnreadableSettingsAreNeverOverwritten) {
    fs::create_directories(root / "settings.txt" / "inside"); // a folder where the file should be
    Store store;
    ::testing::internal::CaptureStderr();
    store.open(root, &log);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(store.persistent());
    store.setInt("Levels", 1);
    EXPECT_EQ(store.getInt("Levels"), 1);
    // The folder has to be where it was, neither replaced by a save nor renamed as damaged.
    EXPECT_TRUE(fs::exists(root / "settings.txt" / "inside"));
    EXPECT_EQ(log.total(), 1u);
}

TEST_F(StoreTest, LeadingByteOrderMarkIsNotPartOfTheFirstKey) {
    // The three bytes are the UTF-8 byte order mark. Left in place they would become part of the
    // first key, and getInt("Levels") would find nothing.
    writeBytes(root / "settings.txt", "\xEF\xBB\xBFLevels 3\nPlayerScore 4\n");
    Store store;
    store.open(root, &log);
    EXPECT_EQ(store.getInt("Levels"), 3);
    EXPECT_EQ(store.getInt("PlayerScore"), 4);
    EXPECT_EQ(store.values().size(), 2u);
    EXPECT_TRUE(damagedFiles(root).empty());
    store.setInt("Levels", 5); // written back without the mark
    EXPECT_EQ(readBytes(root / "settings.txt"), "Levels 5\nPlayerScore 4\n");

    // A mark with nothing after it counts as an empty file, not a damaged one.
    writeBytes(root / "settings.txt", "\xEF\xBB\xBF");
    Store onlyMark;
    onlyMark.open(root, &log);
    EXPECT_TRUE(onlyMark.values().empty());
    EXPECT_TRUE(damagedFiles(root).empty());
    EXPECT_EQ(log.total(), 0u);
}

// Something other than a file where settings.txt should be: reported, never read or written,
// the game runs on defaults in memory. A FIFO used to block the game before its first line.
TEST_F(StoreTest, OnlyARegularFileIsRead) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* kind;
    };
    // A plain open for reading waits on a FIFO until a writer comes, and /dev/zero has no end, so
    // a store that didn't check the kind first would hang here. The link loop points at its own
    // name.
    const Case cases[] = {
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "is a FIFO"},
        {"folder", [](const fs::path& p) { fs::create_directories(p); }, "is a folder"},
        {"link to a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "is a device"},
        {"link loop", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
         "is a link that cannot be followed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = root / c.what;
        fs::create_directories(folder);
        c.make(folder / "settings.txt");
        log.clear();
        Store store;
        ::testing::internal::CaptureStderr();
        store.open(folder, &log);
        // A change after the refused open mustn't cause a write or a second warning either.
        store.setInt("Levels", 2);
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(store.persistent());
        EXPECT_EQ(store.getInt("Levels"), 2);
        ASSERT_EQ(log.total(), 1u);
        // The message must give the path and then, after a space, the kind.
        EXPECT_NE(log.lines()[0].find((folder / "settings.txt").string() + " " + c.kind), std::string::npos)
            << log.lines()[0];
        // What isn't a regular file is left in its place, not set aside like damaged text.
        EXPECT_TRUE(damagedFiles(folder).empty());
        EXPECT_TRUE(tempFiles(folder).empty());
    }
}

// A settings.txt linked elsewhere (say, to a file kept with other dotfiles) is saved through
// the link: the file it points to changes, the link stays, nothing is split between two files.
TEST_F(StoreTest, LinkedSettingsAreSavedThroughTheLink) {
    const fs::path kept = root / "kept";
    fs::create_directories(kept);
    fs::create_directories(root / "profile");
    writeBytes(kept / "mine.txt", "Levels 3\n");
    // The relative target is resolved from the profile folder, where the link lies, not from the
    // directory the tests run in.
    fs::create_symlink("../kept/mine.txt", root / "profile" / "settings.txt");
    ::chmod((kept / "mine.txt").c_str(), 0600);

    Store store;
    store.open(root / "profile", &log);
    EXPECT_EQ(store.getInt("Levels"), 3);
    store.setInt("Levels", 4);
    EXPECT_TRUE(fs::is_symlink(root / "profile" / "settings.txt"));
    EXPECT_EQ(readBytes(kept / "mine.txt"), "Levels 4\n");
    // The mode of 0600 set above must survive the save, so a private file doesn't become readable
    // to others.
    EXPECT_EQ(fs::status(kept / "mine.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(tempFiles(kept).empty());
    EXPECT_TRUE(tempFiles(root / "profile").empty());

    // A dangling link says where the first save goes.
    fs::remove(kept / "mine.txt");
    Store fresh;
    fresh.open(root / "profile", &log);
    EXPECT_TRUE(fresh.values().empty());
    fresh.setInt("PlayerScore", 8);
    EXPECT_EQ(readBytes(kept / "mine.txt"), "PlayerScore 8\n");
    EXPECT_TRUE(fs::is_symlink(root / "profile" / "settings.txt"));

    // A damaged target is set aside beside itself; the next save goes through the link again.
    writeBytes(kept / "mine.txt", "junk");
    Store damaged;
    ::testing::internal::CaptureStderr();
    damaged.open(root / "profile", &log);
    ::testing::internal::GetCapturedStderr();
    // The set-aside copy lies in the target's folder, not next to the link.
    EXPECT_EQ(damagedFiles(kept).size(), 1u);
    damaged.setInt("Levels", 1);
    EXPECT_EQ(readBytes(root / "profile" / "settings.txt"), "Levels 1\n");
    EXPECT_TRUE(fs::is_symlink(root / "profile" / "settings.txt"));
}

// Two Stores of one process (a reload, these tests) share the profile and each save gets a
// temp file of its own, so neither trips over the other's.
TEST_F(StoreTest, StoresOfOneProcessSaveWithoutSharingATempFile) {
    Store a, b;
    a.open(root, &log);
    b.open(root, &log);
    for (int i = 0; i < 20; ++i) {
        a.setInt("A", i);
        b.setInt("B", i);
    }
    EXPECT_TRUE(a.persistent());
    EXPECT_TRUE(b.persistent());
    EXPECT_EQ(log.total(), 0u);
    // Each store writes just the values it holds itself and doesn't merge in the other's. In the
    // last round a writes "A 19" and b then replaces the file, so no line for A is left.
    EXPECT_EQ(readBytes(root / "settings.txt"), "B 19\n"); // the last whole save wins
    EXPECT_TRUE(tempFiles(root).empty());
}

// A second game on a profile another game is writing reads its values, warns once and keeps
// its own changes in memory; it never writes over the first game's saves.
TEST_F(StoreTest, SecondGameOnAProfileIsWarnedAndKeepsItsChangesInMemory) {
    writeBytes(root / "settings.txt", "Levels 3\n");
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) { // the first game: opens the profile and keeps it until told
        Store store;
        store.open(root);
        char c = 1;
        if (::write(ready[1], &c, 1) != 1 || ::read(done[0], &c, 1) != 1) ::_exit(2);
        // The first game saves after the second has made its changes, to show that its hold on the
        // profile wasn't disturbed; the exit code reports whether it can still save.
        store.setInt("Levels", 4);
        ::_exit(store.persistent() ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);

    Store second;
    ::testing::internal::CaptureStderr();
    second.open(root, &log);
    second.setInt("Levels", 9);
    second.setInt("PlayerScore", 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(second.persistent());
    EXPECT_EQ(second.getInt("Levels"), 9);
    ASSERT_EQ(log.total(), 1u);
    EXPECT_NE(log.lines()[0].find("another game is using the profile " + root.string()), std::string::npos)
        << log.lines()[0];
    EXPECT_EQ(err, log.lines()[0] + "\n");
    // Levels is 9 in the second store's memory by now, but the file still has the first game's
    // value.
    EXPECT_EQ(readBytes(root / "settings.txt"), "Levels 3\n");

    ASSERT_EQ(::write(done[1], &c, 1), 1);
    int status = 0;
    // Once the child has exited its save is complete, so the file can be compared without a race.
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readBytes(root / "settings.txt"), "Levels 4\n");
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);

    // Once the first game has gone, the profile is free again.
    Store after;
    // The lock went with the child's process. The second store is still open here, but it doesn't
    // hold the profile, and its Levels 9 must not turn up.
    after.open(root, &log);
    EXPECT_TRUE(after.persistent());
    EXPECT_EQ(after.getInt("Levels"), 4);
}
