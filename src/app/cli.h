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
    std::optional<std::filesystem::path> profile;    // default: the XDG data folder
    std::filesystem::path level;                     // default: the bundled arena
    bool fullscreen = false;                         // window only
    std::optional<std::filesystem::path> screenshot; // window only: write the last frame as a PNG
    int frames = 300;                                // with --screenshot: frames to render
};

struct ParseResult {
    Options options;
    std::string error; // empty when the command line was understood
};

ParseResult parseCommandLine(const std::vector<std::string>& args);
std::string usageLine();
std::string helpText();

} // namespace throng
