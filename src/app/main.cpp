#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/check_level.h"
#include "app/cli.h"
#include "app/headless.h"
#include "app/window.h"
#include "platform/nav/nav_mesh.h"

namespace {
// $XDG_CACHE_HOME/throng, or ~/.cache/throng: the baked navigation meshes, so a level's
// second run skips its bake. Deleting the folder only costs the next run its bake.
std::filesystem::path cacheFolder() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "throng";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / ".cache" / "throng";
}
} // namespace

int main(int argc, char** argv) {
    using namespace throng;
    const ParseResult parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "throng: " << parsed.error << "\n" << usageLine() << "\n";
        return 2;
    }
    const Options& options = parsed.options;
    if (options.help) {
        std::cout << helpText();
        return 0;
    }
    if (options.version) {
        std::cout << "throng " << THRONG_VERSION << "\n";
        return 0;
    }
    NavMeshWorld::keepBakesIn(cacheFolder());
    if (options.checkLevel) return checkLevel(options, std::cout, std::cerr);
    // A report is a batch of headless matches, never a window.
    if (options.headless || options.report) return playHeadless(options, std::cout, std::cerr).exitCode;
    if (!displayAvailable()) {
        std::cerr << kNoDisplayMessage;
        return 1;
    }
    return playWindowed(options, std::cout, std::cerr);
}
