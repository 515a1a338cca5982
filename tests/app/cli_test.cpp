/*
 * Checks the command line at two levels. Most tests call parseCommandLine directly: a good line
 * leaves the error empty and fills the options, a bad one is recognised by its message. The help
 * text is compared with the parser in both directions, so neither can gain or lose an option
 * unnoticed. The last tests start the real program through a shell and look at its exit code and
 * output; they need its path in THRONG_BINARY and are skipped without it.
 */
#include <gtest/gtest.h>

#include <algorithm>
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
    // ASSERT ends the test on a parse error, before the optional values below are dereferenced.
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
    // A second command line is needed because --report refuses --matches and --record. It also
    // shows that --report is accepted without --headless.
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
    // The bot alone doesn't make a run headless; it can also play in the window.
    EXPECT_FALSE(r.options.headless);
}

TEST(CommandLine, RejectsWhatItDoesNotUnderstand) {
    struct Case {
        std::vector<std::string> args;
        const char* mentions;
    };
    // Some rows are about how words are split. In "--profile --log" the second word is an option,
    // so the folder counts as missing, while "-3" after --seed is taken as the value and refused
    // as a number. Repeats are caught even with another option between them, and -h and --help
    // count as the same option, with the message naming the spelling that came second.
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
        {{"--headless", "--seed", "1", "--seed", "2"}, "--seed is given more than once"},
        {{"--headless", "--summary", "a.json", "--summary", "b.json"}, "--summary is given more than once"},
        {{"--bot", "--headless", "--bot"}, "--bot is given more than once"},
        {{"--help", "-h"}, "-h is given more than once"},
    };
    for (const Case& c : cases) {
        const ParseResult r = parseCommandLine(c.args);
        // A line that is wrongly accepted fails here too: its error is empty, so the expected text
        // isn't found.
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << c.args[0] << ": " << r.error;
    }
}

// Every option with a value takes it as the next word or after '=', to the same options.
TEST(CommandLine, AValueAfterAnEqualsSignIsTheNextWord) {
    // Several lines are needed because the options exclude one another: --report refuses
    // --matches, and --screenshot refuses --headless. Together they give every option that takes a
    // value at least once, so a new one belongs here as well.
    const std::vector<std::vector<std::string>> runs = {
        {"--headless", "--seed", "5", "--level", "a.json", "--profile", "p", "--matches", "2", "--input",
         "i.txt", "--record", "r.txt", "--summary", "s.json", "--timeline", "t.svg"},
        {"--report", "3", "--jobs", "2", "--report-json", "r.json", "--level", "a=b.json"},
        {"--screenshot", "x.png", "--frames", "7"},
        {"--check-level", "mine.json", "--seed", "9", "--report", "4", "--jobs", "3"},
    };
    for (const auto& spaced : runs) {
        std::vector<std::string> joined;
        for (std::size_t i = 0; i < spaced.size(); ++i) {
            // A word has a value when the next word doesn't start with "--". From "--headless
            // --seed 5" this makes "--headless" and "--seed=5". A test value that itself began
            // with "--" would be mistaken for an option.
            const bool hasValue = i + 1 < spaced.size() && spaced[i + 1].rfind("--", 0) != 0;
            joined.push_back(hasValue ? spaced[i] + "=" + spaced[i + 1] : spaced[i]);
            if (hasValue) ++i;
        }
        SCOPED_TRACE(joined.front());
        const ParseResult a = parseCommandLine(spaced), b = parseCommandLine(joined);
        ASSERT_EQ(a.error, "");
        ASSERT_EQ(b.error, "");
        // Comparing the whole options also catches a value that landed in the wrong field. Both
        // errors must be empty first, or two failed parses could pass as equal.
        EXPECT_TRUE(a.options == b.options);
    }
    // Only the first '=' splits: the value keeps the rest.
    EXPECT_EQ(parseCommandLine({"--level=a=b.json"}).options.level.string(), "a=b.json");
    EXPECT_EQ(parseCommandLine({"--check-level=mine.json"}).options.checkLevel->string(), "mine.json");
}

TEST(CommandLine, EqualsSignMistakes) {
    struct Case {
        std::vector<std::string> args;
        const char* error; // the message, or how it starts
    };
    // An empty value after '=' is reported by what the option expects: a folder or file counts as
    // missing, while a number is quoted back as ''. A negative number joined by '=' reaches the
    // same range check as a separate word.
    const Case cases[] = {
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--bogus=1"}, "unknown option '--bogus=1'"},
        {{"--profile="}, "--profile needs a folder"},
        {{"--seed="}, "--seed expects a whole number from 0 to 18446744073709551615, got ''"},
        {{"--matches=-1", "--headless"}, "--matches expects a whole number from 1 to 1000000, got '-1'"},
        {{"--check-level=x.json", "--matches", "2"}, "--check-level plays its own bot report"},
        {{"--check-level", "x.json", "--headless"}, "--check-level plays its own bot report"},
        {{"--check-level="}, "--check-level needs a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const std::string error = parseCommandLine(c.args).error;
        // Cuts the real message to the expected length, so the text must match from its first
        // character. A shorter or empty message stays whole and fails.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
    }
}

// --help: one line per option, each one the parser knows, none it knows left out.
TEST(CommandLine, HelpListsEveryOptionOnOneLine) {
    std::vector<std::string> listed;
    // The option list starts after the first blank line and ends at the next one.
    std::size_t start = helpText().find("\n\n") + 2;
    for (std::size_t end; (end = helpText().find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = helpText().substr(start, end - start);
        if (line.empty()) break;
        ASSERT_EQ(line.rfind("  --", 0), 0u) << line;
        // In a line such as "  --seed N  text" the name starts at column 2 and the next space is
        // at 8, so 6 characters are taken: "--seed".
        listed.push_back(line.substr(2, line.find(' ', 2) - 2));
        // The option, its value's name and its text.
        const bool takesValue = line.find("  ", 2) > line.find(' ', 2) + 1;
        std::vector<std::string> args{listed.back()};
        // In that same line the first double space is at 10, beyond 8 + 1, so a value name stands
        // between and a dummy value is supplied. After a plain flag the double space follows at
        // once and nothing is added.
        if (takesValue) args.push_back("1");
        // Other errors are fine here: --frames alone is refused for lacking --screenshot, yet that
        // proves the parser knows it.
        EXPECT_EQ(parseCommandLine(args).error.find("unknown option"), std::string::npos) << line;
    }
    // The opposite direction, from a list kept by hand: a new option must be added here to be
    // checked in the help and in the usage line, where it stands after an opening bracket.
    for (const char* option :
         {"--headless", "--bot",         "--seed",   "--level",      "--check-level", "--profile",
          "--matches",  "--input",       "--record", "--summary",    "--timeline",    "--report",
          "--jobs",     "--report-json", "--timing", "--fullscreen", "--screenshot",  "--frames",
          "--log",      "--help",        "--version"}) {
        EXPECT_NE(std::find(listed.begin(), listed.end(), option), listed.end()) << option;
        EXPECT_NE(usageLine().find(std::string("[") + option), std::string::npos) << option;
    }
}

// The binary itself: exit codes and the usage line, as a shell sees them.
struct Outcome {
    // The exit code, or -1 when the program has no path set or didn't end by itself.
    int code;
    std::string output;
};
Outcome runBinary(const std::string& args) {
    const char* binary = std::getenv("THRONG_BINARY");
    if (!binary) return {-1, ""};
    // The shell splits args at spaces, and 2>&1 joins the error stream to the output, since popen
    // reads only standard output.
    const std::string command = std::string(binary) + " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    std::array<char, 256> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe)) output += buf.data();
    // Called after reading to the end, so the program can't be stuck on a full pipe while this
    // waits for it to finish.
    const int status = ::pclose(pipe);
    // A program killed by a signal has no exit code. The -1 can't equal a real one, which lies in
    // 0 to 255, so such a run fails the test.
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

    // A command line mistake exits with 2 and prints both the reason and the usage line, unlike a
    // good command line that can't run, which exits with 1 in the next test.
    Outcome unknown = runBinary("--bogus");
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.output.find("unknown option '--bogus'"), std::string::npos);
    EXPECT_NE(unknown.output.find("usage: throng"), std::string::npos);

    Outcome badSeed = runBinary("--headless --seed banana");
    EXPECT_EQ(badSeed.code, 2);

    Outcome twice = runBinary("--headless --matches 2 --matches 3");
    EXPECT_EQ(twice.code, 2);
    EXPECT_NE(twice.output.find("--matches is given more than once"), std::string::npos) << twice.output;
}

// Without a display the game says how to play headless instead of failing obscurely.
TEST(CommandLine, NoDisplayTellsHowToPlayHeadless) {
    const char* binary = std::getenv("THRONG_BINARY");
    if (!binary) GTEST_SKIP() << "THRONG_BINARY not set";
    // A plain start, a bot game and a screenshot all need the window, so each must give the same
    // advice.
    for (const char* args : {"", "--bot", "--screenshot x.png"}) {
        // Removing these variables makes the test behave alike on a desktop and on a build
        // machine; a preset SDL_VIDEODRIVER could otherwise choose a driver that needs no display.
        // The env prefix must stand before the program's path, which runBinary has no place for.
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
