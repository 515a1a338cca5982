#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/nav/nav_mesh.h"

namespace throng {

// Baked navigation tiles kept on disk between runs, one file per bake input, so a fresh process
// skips the level's bake. A file is used only when it holds exactly this input and its bytes
// check out; anything else (missing, damaged, another input, another format) reads as absent
// and the caller bakes again and writes a fresh file. Writes go to a temporary file that is
// renamed into place, so a reader never sees half a file.

// The file a bake of `input` is kept in under `folder`.
std::filesystem::path bakeFilePath(const std::filesystem::path& folder, const NavBuildInput& input);
// The tile kept for `input`, or nothing when there is no sound file for it.
std::optional<std::vector<unsigned char>> readBakeFile(const std::filesystem::path& folder,
                                                       const NavBuildInput& input);
// Keeps the tile; false with the reason when the file could not be written (nothing is left
// behind then).
bool writeBakeFile(const std::filesystem::path& folder, const NavBuildInput& input,
                   const std::vector<unsigned char>& tile, std::string& error);

} // namespace throng
