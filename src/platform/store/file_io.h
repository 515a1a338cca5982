#pragma once
// Small POSIX helpers shared by what writes files the game keeps: the settings store, the
// event log and the run's output files.
#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace throng {

// Writes all of `data` to `fd`, going on after interruptions; 0 or the OS error.
int writeAll(int fd, std::string_view data);
// Makes a rename or a new file in `folder` last through a crash; 0 or the OS error.
int syncFolder(const std::filesystem::path& folder);
// What a file of this mode is, for a message: "a folder", "a FIFO", "a socket", "a device".
const char* fileKindName(mode_t mode);

} // namespace throng
