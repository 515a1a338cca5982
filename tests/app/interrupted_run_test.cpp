// A headless run stopped from outside (a terminal closed, a batch job cancelled) keeps what
// its finished matches produced, and says how it ended with the signal's exit code.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/slurp.h"
#include "support/temp_dir.h"

namespace {

using throng::test_support::slurp;

TEST(InterruptedRun, ASignalledRunWritesTheFinishedMatchesAndExitsWithTheSignal) {
    const char* binary = std::getenv("THRONG_BINARY");
    if (!binary) GTEST_SKIP() << "THRONG_BINARY not set";
    throng::test_support::TempDir dir;
    std::filesystem::create_directories(dir / "profile");
    std::ofstream(dir / "profile" / "settings.txt") << "PlayerAmount 3\n"; // each match ends at once
    const std::string summary = (dir / "summary.json").string();
    const std::string profile = (dir / "profile").string();
    std::vector<std::string> args{binary,  "--headless", "--matches", "50",     "--profile",
                                  profile, "--summary",  summary,     "--seed", "3"};

    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t game = ::fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(binary, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    FILE* lines = ::fdopen(out[0], "r");
    ASSERT_NE(lines, nullptr);
    int over = 0;
    char line[512];
    // Signalled once three matches are over: the fourth is under way or about to start.
    while (over < 3 && std::fgets(line, sizeof line, lines))
        if (std::string(line).find(" over at ") != std::string::npos) ++over;
    ASSERT_EQ(over, 3);
    ASSERT_EQ(::kill(game, SIGTERM), 0);
    while (std::fgets(line, sizeof line, lines))
        if (std::string(line).find(" over at ") != std::string::npos) ++over;
    std::fclose(lines);
    int status = 0;
    ASSERT_EQ(::waitpid(game, &status, 0), game);

    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    const auto written = nlohmann::json::parse(slurp(summary));
    EXPECT_EQ(written["seed"], 3);
    // Every match that was over is in it, and none that was not.
    ASSERT_EQ(written["matches"].size(), static_cast<std::size_t>(over));
    EXPECT_LT(over, 50);
    for (std::size_t i = 0; i < written["matches"].size(); ++i)
        EXPECT_EQ(written["matches"][i]["results"].size(), 8u) << i;
}

} // namespace
