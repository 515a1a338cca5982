#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace throng {

// The files a run leaves behind (--summary, --record, --timeline, --report-json).
//
// A file is written whole or not at all: the text goes to a temp file created fresh beside
// it (exclusively, under a name of its own, never through a link), is synced and is renamed
// over it, keeping the old file's permissions. Only a regular file or nothing is replaced: a
// link is written through to the file it points to (the link stays), and anything else at the
// path (a folder, a FIFO, a device) is refused, so an output flag never destroys what it
// finds there.

// Why `file` can't be written, or nothing when it can: the path is looked at and a temp file
// is made and removed beside it, so a run finds a bad path before it plays.
std::optional<std::string> outputProblem(const std::filesystem::path& file);

// Writes `text` to `file`; why it could not, otherwise (the file is then as it was).
std::optional<std::string> writeOutputFile(const std::filesystem::path& file, std::string_view text);

} // namespace throng
