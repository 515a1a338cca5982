#pragma once
#include <filesystem>
#include <vector>

namespace throng {

// The description of a level file for editors; it sits with the levels but is not one.
inline constexpr const char* kLevelSchemaFile = "level.schema.json";

// Where the shipped level files are: beside the running binary first (a build tree's copy, or
// an installed prefix's share/throng/levels), then the source tree the binary was built from.
std::filesystem::path levelsFolder();

// Every level file of that folder (its *.json but the schema), sorted by name.
std::vector<std::filesystem::path> shippedLevelFiles();

} // namespace throng
