#pragma once
// The level schema's verdict on files, from tests/level/check_schema.py (Python's jsonschema):
// one line per file, "valid", "invalid <where>: <what>" or "unreadable <why>".
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "level/levels_folder.h"

namespace throng::test_support {

inline std::filesystem::path levelSchema() {
    return levelsFolder() / kLevelSchemaFile;
}

// Nothing when the jsonschema module is missing (the caller skips).
inline std::optional<std::vector<std::string>>
schemaVerdicts(const std::vector<std::filesystem::path>& files) {
    auto quoted = [](const std::filesystem::path& p) { return "'" + p.string() + "'"; };
    std::string command = std::string(THRONG_PYTHON) + " " +
                          quoted(THRONG_SOURCE_DIR "/tests/level/check_schema.py") + " " +
                          quoted(levelSchema());
    for (const auto& f : files) command += " " + quoted(f);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::vector<std::string> out;
    std::string line;
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        out.push_back(line);
        line.clear();
    }
    const int status = pclose(pipe);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.size() != files.size())
        out.assign(files.size(), "the schema check failed: " + command);
    return out;
}

inline bool schemaAccepts(const std::string& verdict) {
    return verdict == "valid";
}

} // namespace throng::test_support
