// What an output flag does with whatever stands at its path: a regular file or nothing is
// written whole, a link is written through, anything else is refused with its reason and
// exit 1 before a match is played, and no file the run did not name is touched.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/headless.h"
#include "app/output_file.h"
#include "support/full_disk.h"
#include "support/slurp.h"
#include "support/temp_dir.h"

using namespace throng;
namespace fs = std::filesystem;

namespace {

using test_support::slurp;

void write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

struct Destination {
    const char* what;
    std::function<void(const fs::path& dir)> make; // what stands at dir/"out.json" before the run
    const char* writtenTo;                         // where the summary lands; nothing when refused
    const char* reason;                            // in the refusal
    rlim_t fileLimit = 0;                          // a full disk past this many bytes
};

const Destination kDestinations[] = {
    {"nothing", [](const fs::path&) {}, "out.json", nullptr},
    {"a regular file", [](const fs::path& d) { write(d / "out.json", "old"); }, "out.json", nullptr},
    {"a link to a file",
     [](const fs::path& d) {
         write(d / "real.json", "old");
         fs::create_symlink("real.json", d / "out.json");
     },
     "real.json", nullptr},
    {"a link to /dev/null", [](const fs::path& d) { fs::create_symlink("/dev/null", d / "out.json"); },
     nullptr, "it links to /dev/null, a device, not a regular file"},
    {"a FIFO", [](const fs::path& d) { ::mkfifo((d / "out.json").c_str(), 0644); }, nullptr,
     "a FIFO is there, not a regular file"},
    {"a folder", [](const fs::path& d) { fs::create_directory(d / "out.json"); }, nullptr,
     "a folder is there, not a regular file"},
    {"a link at out.json.tmp to a victim",
     [](const fs::path& d) { fs::create_symlink("victim.txt", d / "out.json.tmp"); }, "out.json", nullptr},
    {"a missing folder", [](const fs::path& d) { fs::remove_all(d / "gone"); }, nullptr,
     "No such file or directory"},
    {"a full disk", [](const fs::path& d) { write(d / "out.json", "old"); }, nullptr, "File too large", 2048},
};

TEST(OutputFiles, EachDestinationIsWrittenWholeOrRefusedWithItsReason) {
    for (const Destination& c : kDestinations) {
        SCOPED_TRACE(c.what);
        test_support::TempDir dir;
        fs::create_directories(dir / "profile");
        write(dir / "profile" / "settings.txt", "PlayerAmount 3\n"); // the match ends at its first frame
        write(dir / "victim.txt", "keep me");
        c.make(dir.path());
        const fs::path out =
            std::string(c.what) == "a missing folder" ? dir / "gone" / "out.json" : dir / "out.json";
        const std::string before = fs::is_regular_file(dir / "out.json") ? slurp(dir / "out.json") : "";

        Options options;
        options.headless = true;
        options.profile = dir / "profile";
        options.summary = out;
        std::ostringstream output, err;
        HeadlessRun run;
        {
            std::optional<test_support::FullDisk> full;
            if (c.fileLimit) full.emplace(c.fileLimit);
            run = playHeadless(options, output, err);
        }

        EXPECT_EQ(slurp(dir / "victim.txt"), "keep me");
        if (c.writtenTo) {
            EXPECT_EQ(run.exitCode, 0) << err.str();
            const auto summary = nlohmann::json::parse(slurp(dir / c.writtenTo));
            EXPECT_EQ(summary["matches"].size(), 1u);
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "out.json")) ==
                        (std::string(c.writtenTo) != "out.json"));
        } else {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_NE(err.str().find("throng: cannot write " + out.string() + ": "), std::string::npos)
                << err.str();
            EXPECT_NE(err.str().find(c.reason), std::string::npos) << err.str();
            // Whatever stood there is as it was.
            const fs::file_status now = fs::symlink_status(dir / "out.json");
            if (std::string(c.what) == "a FIFO") {
                EXPECT_TRUE(fs::is_fifo(now));
            }
            if (std::string(c.what) == "a folder") {
                EXPECT_TRUE(fs::is_directory(now));
            }
            if (std::string(c.what) == "a link to /dev/null") {
                EXPECT_TRUE(fs::is_symlink(now));
            }
            if (fs::is_regular_file(now)) {
                EXPECT_EQ(slurp(dir / "out.json"), before);
            }
            // Refused before a match was played, unless only the write itself could tell.
            if (!c.fileLimit) {
                EXPECT_EQ(output.str().find("match over"), std::string::npos) << output.str();
            }
        }
        // No temp file is left beside it.
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
}

// A file made private stays so when a run writes it again.
TEST(OutputFiles, AReplacedFileKeepsItsPermissions) {
    test_support::TempDir dir;
    write(dir / "out.txt", "old");
    ::chmod((dir / "out.txt").c_str(), 0600);
    EXPECT_EQ(writeOutputFile(dir / "out.txt", "new\n"), std::nullopt);
    EXPECT_EQ(slurp(dir / "out.txt"), "new\n");
    EXPECT_EQ(fs::status(dir / "out.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace
