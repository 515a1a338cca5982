#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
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

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder per test under the system temp folder, removed afterwards.
struct StoreTest : ::testing::Test {
    test_support::TempDir scratch; // removed with the fixture
    fs::path root;
    Log log;

    void SetUp() override { root = scratch.path(); }

    static std::vector<fs::path> damagedFiles(const fs::path& folder) {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("settings.damaged-"))
                out.push_back(entry.path());
        return out;
    }
};

// Sets (or clears) an environment variable for one scope.
struct EnvGuard {
    std::string name;
    std::optional<std::string> saved;
    explicit EnvGuard(std::string n) : name(std::move(n)) {
        if (const char* v = std::getenv(name.c_str())) saved = v;
    }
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
    EXPECT_EQ(readBytes(folder / "settings.txt"),
              "Levels 4\nPlayerCash -2147483648\nPlayerScore 40\nhouseLev 2147483647\n");
    EXPECT_FALSE(fs::exists(folder / "settings.txt.tmp"));

    Store fresh;
    fresh.open(folder, &log);
    EXPECT_EQ(fresh.getInt("Levels"), 4);
    EXPECT_EQ(fresh.getInt("PlayerScore"), 40);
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

TEST_F(StoreTest, UnchangedValueIsNotWrittenAgain) {
    Store store;
    store.open(root, &log);
    int writes = 0;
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = root / c.what;
        fs::create_directories(folder);
        writeBytes(folder / "settings.txt", c.bytes);
        log.clear();

        Store store;
        ::testing::internal::CaptureStderr();
        store.open(folder, &log);
        const std::string err = ::testing::internal::GetCapturedStderr();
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
        EXPECT_EQ(err, warning + "\n");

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
    Store().open(root, &log);
    writeBytes(root / "settings.txt", "second junk");
    Store().open(root, &log);
    ::testing::internal::GetCapturedStderr();

    std::vector<std::string> kept;
    for (const auto& p : damagedFiles(root)) kept.push_back(readBytes(p));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first junk", "second junk"}));
}

TEST_F(StoreTest, BoundaryNumbersAndLeadingZerosAreAccepted) {
    writeBytes(root / "settings.txt", "A 2147483647\nB -2147483648\nC 007\nD -0\n");
    Store store;
    store.open(root, &log);
    EXPECT_EQ(store.getInt("A"), INT_MAX);
    EXPECT_EQ(store.getInt("B"), INT_MIN);
    EXPECT_EQ(store.getInt("C"), 7);
    EXPECT_EQ(store.getInt("D", 9), 0);
    EXPECT_TRUE(damagedFiles(root).empty());
}

TEST_F(StoreTest, CrashBetweenTempFileAndRenameKeepsThePreviousSave) {
    Store store;
    store.open(root, &log);
    store.setInt("Levels", 1);
    store.beforeRename = [] { throw std::runtime_error("crash"); };
    EXPECT_THROW(store.setInt("Levels", 2), std::runtime_error);
    EXPECT_THROW(store.setInt("PlayerScore", 9), std::runtime_error);
    // Memory agrees with the disk: the interrupted writes never happened.
    EXPECT_EQ(store.getInt("Levels"), 1);
    EXPECT_FALSE(store.hasKey("PlayerScore"));
    EXPECT_EQ(readBytes(root / "settings.txt.tmp"), "Levels 1\nPlayerScore 9\n");

    Store fresh;
    fresh.open(root, &log);
    EXPECT_EQ(fresh.getInt("Levels"), 1);
    EXPECT_FALSE(fresh.hasKey("PlayerScore"));
    EXPECT_FALSE(fs::exists(root / "settings.txt.tmp"));
    EXPECT_TRUE(damagedFiles(root).empty());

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
    EXPECT_EQ(Store::defaultFolder(), fs::path("/data/here/throng"));
    ::setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(Store::defaultFolder(), fs::path("/home/tester/.local/share/throng"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Store::defaultFolder(), fs::path("/home/tester/.local/share/throng"));
}

TEST_F(StoreTest, FolderThatCannotBeCreatedIsReportedOnceAndValuesStayInMemory) {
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
    ASSERT_EQ(log.total(), 1u);
    EXPECT_NE(log.lines()[0].find(folder.string()), std::string::npos) << log.lines()[0];
    EXPECT_EQ(err, log.lines()[0] + "\n");
}

TEST_F(StoreTest, WriteFailureIsReportedOnceAndTheGameGoesOn) {
    fs::create_directories(root / "settings.txt.tmp"); // the temp file cannot be created
    Store store;
    ::testing::internal::CaptureStderr();
    store.open(root, &log);
    EXPECT_TRUE(store.persistent());
    store.setInt("Levels", 1);
    store.setInt("Levels", 2);
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(store.persistent());
    EXPECT_EQ(store.getInt("Levels"), 2);
    ASSERT_EQ(log.total(), 1u);
    EXPECT_NE(log.lines()[0].find(root.string()), std::string::npos) << log.lines()[0];
    EXPECT_FALSE(fs::exists(root / "settings.txt"));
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
    EXPECT_TRUE(fs::exists(root / "settings.txt" / "inside"));
    EXPECT_EQ(log.total(), 1u);
}
