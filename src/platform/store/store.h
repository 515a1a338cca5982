#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace throng {

class Log;

// Persistent integers under text keys: one settings file per profile folder.
//
// The file holds one `key value` line per key (value: a decimal 32-bit integer), sorted by key,
// every line ending in a newline. Keys are non-empty and carry no whitespace or control bytes.
//
// Every write reaches disk atomically (temp file in the same folder, fsync, rename, fsync of
// the folder), so a crash leaves the old or the new file; a temp file left by a crash is
// removed at open. A missing file reads defaults; a damaged one (a line that is not exactly
// `key value`, a number out of range, a repeated key, a missing final newline, NUL bytes) is
// moved aside as settings.damaged-YYYYMMDD-HHMMSS.txt, with a one-line warning naming both
// files, and defaults are used. A folder that cannot be created or written is reported once
// and the game goes on with the values in memory. Reads never touch disk.
class Store {
public:
    static constexpr const char* kFileName = "settings.txt";
    static constexpr const char* kTempName = "settings.txt.tmp";

    Store() = default; // in memory only, until open()

    // Loads the profile in `folder` (created when missing), replacing the values in memory.
    // Warnings go to `log` and stderr.
    void open(const std::filesystem::path& folder, Log* log = nullptr);
    // $XDG_DATA_HOME/throng, or ~/.local/share/throng when XDG_DATA_HOME is unset.
    static std::filesystem::path defaultFolder();

    int getInt(std::string_view key, int defaultValue = 0) const;
    // Writes the whole file when the value changed. If the write throws (only the test hook
    // does), the value in memory is put back so memory and disk agree, and the exception goes on.
    void setInt(std::string_view key, int value);
    bool hasKey(std::string_view key) const;

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path file() const {
        return folder_.empty() ? std::filesystem::path() : folder_ / kFileName;
    }
    // True while writes reach disk (a folder is open and no write has failed).
    bool persistent() const { return persistent_; }
    const std::map<std::string, int, std::less<>>& values() const { return values_; }

    // Test hook: runs after the temp file is written and synced, before the rename. Throwing
    // from it stands for a crash at that moment: the temp file stays, the rename never happens.
    std::function<void()> beforeRename;

private:
    void load();
    void save();
    void warn(const std::string& line);
    // Reports a failed disk operation once and stops writing.
    void fail(const std::string& line);
    // Moves a damaged settings file aside; `reason` says what was wrong with it.
    void setAside(const std::string& reason);

    std::map<std::string, int, std::less<>> values_;
    std::filesystem::path folder_;
    Log* log_ = nullptr;
    bool persistent_ = false;
    bool reportedFailure_ = false;
};

} // namespace throng
