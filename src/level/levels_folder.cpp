/*
 * Locates the level folder from the running executable's path and lists its level files, probing
 * the disk afresh on each call.
 */
#include "level/levels_folder.h"

#include <algorithm>
#include <system_error>

namespace throng {

namespace {

std::filesystem::path executableFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Empty on failure, which sends levelsFolder() straight to the compiled-in path.
    return ec ? std::filesystem::path() : exe.parent_path();
}

} // namespace

std::filesystem::path levelsFolder() {
    std::error_code ec;
    if (const auto bin = executableFolder(); !bin.empty()) {
        // For a binary /opt/bin/game this tries /opt/bin/levels, then /opt/share/throng/levels.
        for (const auto& candidate : {bin / "levels", bin.parent_path() / "share" / "throng" / "levels"})
            if (std::filesystem::is_directory(candidate, ec)) return candidate;
    }
    return THRONG_LEVELS_DIR;
}

std::vector<std::filesystem::path> shippedLevelFiles() {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(levelsFolder(), ec))
        if (entry.path().extension() == ".json" && entry.path().filename() != kLevelSchemaFile)
            out.push_back(entry.path());
    // Directory iteration order is unspecified; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace throng
