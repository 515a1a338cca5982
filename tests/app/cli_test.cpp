#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

#include "app/cli.h"

using namespace throng;

namespace {

TEST(CommandLine, UnderstandsEveryFlag) {
    const ParseResult r =
        parseCommandLine({"--headless", "--seed", "42", "--profile", "/tmp/p", "--level", "x.json", "--log"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless);
    EXPECT_TRUE(r.options.log);
    EXPECT_EQ(r.options.seed, 42u);
    EXPECT_EQ(r.options.profile->string(), "/tmp/p");
    EXPECT_EQ(r.options.level.string(), "x.json");
}

TEST(CommandLine, UnderstandsTheRunFlags) {
    const ParseResult r =
        parseCommandLine({"--headless", "--matches", "3", "--input", "in.txt", "--record", "out.txt",
                          "--summary", "s.json", "--timeline", "t.svg", "--timing"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.matches, 3);
    EXPECT_EQ(r.options.input->string(), "in.txt");
    EXPECT_EQ(r.options.record->string(), "out.txt");
    EXPECT_EQ(r.options.summary->string(), "s.json");
    EXPECT_EQ(r.options.timeline->string(), "t.svg");
    EXPECT_TRUE(r.options.timing);
    const ParseResult report =
        parseCommandLine({"--report", "200", "--jobs", "4", "--report-json", "r.json"});
    ASSERT_EQ(report.error, "");
    EXPECT_EQ(report.options.report, 200);
    EXPECT_EQ(report.options.jobs, 4);
}

TEST(CommandLine, WindowFlags) {
    const ParseResult r =
        parseCommandLine({"--bot", "--screenshot", "out.png", "--frames", "12", "--fullscreen"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.screenshot->string(), "out.png");
    EXPECT_EQ(r.options.frames, 12);
    EXPECT_TRUE(r.options.fullscreen);
    EXPECT_TRUE(r.options.bot);
    EXPECT_FALSE(r.options.headless);
}

TEST(CommandLine, RejectsWhatItDoesNotUnderstand) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    const Case cases[] = {
        {{"--fast"}, "unknown option '--fast'"},
        {{"--seed"}, "--seed needs a value"},
        {{"--seed", "abc"}, "whole number"},
        {{"--seed", "-3"}, "whole number"},
        {{"--seed", "12x"}, "whole number"},
        {{"--profile"}, "--profile needs a folder"},
        {{"--profile", "--log"}, "--profile needs a folder"},
        {{"--level"}, "--level needs a file"},
        {{"--matches", "0"}, "--matches expects a whole number from 1 to 1000000, got '0'"},
        {{"--matches", "2x"}, "--matches expects a whole number"},
        {{"--report"}, "--report expects a whole number"},
        {{"--jobs", "5000", "--report", "3"}, "--jobs expects a whole number from 1 to 1024"},
        {{"--input"}, "--input needs a file"},
        {{"--headless", "--bot", "--input", "x.txt"}, "--input plays instead of the bot"},
        {{"--input", "x.txt"}, "are for headless runs: add --headless"},
        {{"--matches", "2"}, "are for headless runs: add --headless"},
        {{"--report", "3", "--matches", "2"}, "--report plays its own bot matches"},
        {{"--report", "3", "--record", "r.txt"}, "--report plays its own bot matches"},
        {{"--report", "3", "--timeline", "t.svg"}, "--report plays its own bot matches"},
        {{"--jobs", "2"}, "--jobs and --report-json go with --report"},
        {{"--screenshot"}, "--screenshot needs a file"},
        {{"--screenshot", "a.png", "--frames", "0"}, "at least 1"},
        {{"--screenshot", "a.png", "--frames", "many"}, "whole number"},
        {{"--frames", "10"}, "--frames goes with --screenshot"},
        {{"--headless", "--screenshot", "a.png"}, "need the window"},
        {{"--headless", "--fullscreen"}, "need the window"},
    };
    for (const Case& c : cases) {
        const ParseResult r = parseCommandLine(c.args);
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << c.args[0] << ": " << r.error;
    }
}

// The binary itself: exit codes and the usage line, as a shell sees them.
struct Outcome {
    int code;
    std::string output;
};
Outcome runBinary(const std::string& args) {
    const char* binary = std::getenv("THRONG_BINARY");
    if (!binary) return {-1, ""};
    const std::string command = std::string(binary) + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    std::array<char, 256> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe)) output += buf.data();
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(CommandLine, BinaryExitCodes) {
    if (!std::getenv("THRONG_BINARY")) GTEST_SKIP() << "THRONG_BINARY not set";
    Outcome help = runBinary("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.output.find("usage: throng"), std::string::npos);

    Outcome version = runBinary("--version");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.output.rfind("throng ", 0), 0u);

    Outcome unknown = runBinary("--bogus");
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.output.find("unknown option '--bogus'"), std::string::npos);
    EXPECT_NE(unknown.output.find("usage: throng"), std::string::npos);

    Outcome badSeed = runBinary("--headless --seed banana");
    EXPECT_EQ(badSeed.code, 2);
}

// Without a display the game says how to play headless instead of failing obscurely.
TEST(CommandLine, NoDisplayTellsHowToPlayHeadless) {
    const char* binary = std::getenv("THRONG_BINARY");
    if (!binary) GTEST_SKIP() << "THRONG_BINARY not set";
    for (const char* args : {"", "--bot", "--screenshot x.png"}) {
        const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ") +
                                    binary + " " + args + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string output;
        std::array<char, 256> buf{};
        while (std::fgets(buf.data(), buf.size(), pipe)) output += buf.data();
        const int status = ::pclose(pipe);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << args;
        EXPECT_NE(output.find("no display"), std::string::npos) << args << ": " << output;
        EXPECT_NE(output.find("throng --headless"), std::string::npos) << args << ": " << output;
    }
}

} // namespace
