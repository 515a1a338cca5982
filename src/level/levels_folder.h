#pragma once
#include <filesystem>

namespace throng {

// Where the shipped level files are: beside the running binary first (a build tree's copy, or
// an installed prefix's share/throng/levels), then the source tree the binary was built from.
std::filesystem::path levelsFolder();

} // namespace throng
