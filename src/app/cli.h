#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace throng {

// What the command line asked for.
struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool log = false; // mirror the debug log to stderr
    bool bot = false; // a bot plays the stick
    std::uint64_t seed = 20261222;
    std::optional<std::filesystem::path> profile;  // default: the XDG data folder
    std::filesystem::path level;                   // default: the bundled arena
    int matches = 1;                               // played in a row through the scene reload
    std::optional<std::filesystem::path> input;    // an input script played instead of the bot
    std::optional<std::filesystem::path> record;   // where the run's input is written
    std::optional<std::filesystem::path> summary;  // per-match summaries as JSON
    std::optional<std::filesystem::path> timeline; // a crowd chart (SVG) per match
    int report = 0;                                // a balance report over this many matches
    std::optional<std::filesystem::path> reportJson;
    int jobs = 0;            // worker threads of a report; 0: one per core
    int threads = 0;         // threads of one match's step; 0: the machine's cores, at most 8
    bool timing = false;     // wall-clock figures at the end (the only output that varies)
    bool fullscreen = false; // window only
    std::optional<std::filesystem::path> screenshot; // window only: write the last frame as a PNG
    int frames = 300;                                // with --screenshot: frames to render
    std::optional<std::filesystem::path> checkLevel; // a level to check and judge, then quit

    friend bool operator==(const Options&, const Options&) = default;
};

// Bot matches --check-level plays unless --report gives another number.
inline constexpr int kCheckLevelMatches = 100;

struct ParseResult {
    Options options;
    std::string error; // empty when the command line was understood
};

ParseResult parseCommandLine(const std::vector<std::string>& args);
std::string usageLine();
std::string helpText();

} // namespace throng
