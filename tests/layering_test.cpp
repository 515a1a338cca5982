// The folders of src/ stand in layers, and a file includes only its own layer and those
// under it (the README's layout section). A stray include compiles fine and stays hidden
// until two folders can no longer change apart; this reads every source file and says which.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// The lowest layer first; a folder may include its own layer and those before it.
const std::map<std::string, int> kLayers{
    {"platform", 0}, {"rules", 1},     {"match", 2}, {"world", 2}, {"player", 2}, {"houses", 2},
    {"crowd", 2},    {"opponents", 2}, {"hud", 2},   {"level", 3}, {"app", 4},
};

TEST(Layering, NoFolderIncludesAFolderAboveIt) {
    const fs::path src = fs::path(THRONG_SOURCE_DIR) / "src";
    const std::regex include(R"re(^\s*#\s*include\s*"([^/"]+)/)re");
    std::set<std::string> seen;
    std::string wrong;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), src);
        const std::string folder = relative.begin()->string();
        seen.insert(folder);
        const auto own = kLayers.find(folder);
        if (own == kLayers.end()) {
            wrong += relative.string() + ": a folder with no layer\n";
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const auto target = kLayers.find(m[1].str());
            if (target == kLayers.end() || target->second > own->second)
                wrong += relative.string() + ":" + std::to_string(number) + ": " + line + "\n";
        }
    }
    EXPECT_EQ(wrong, "");
    // The walk saw the tree: every layer's folder is there.
    for (const auto& [folder, layer] : kLayers) EXPECT_TRUE(seen.count(folder)) << folder;
}

} // namespace
