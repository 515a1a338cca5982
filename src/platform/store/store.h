#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace throng {

class Log;

// Persistent integers under text keys: one settings file per profile folder.
//
// The file holds one `key value` line per key (value: a decimal 32-bit integer), sorted by key,
// every line ending in a newline. Keys are non-empty and carry no whitespace or control bytes.
//
// Every write reaches disk atomically (a temp file of its own in the same folder, fsync,
// rename, fsync of the folder), so a crash leaves the old or the new file; temp files left by
// a crash are removed at open. A missing file reads defaults; a damaged one (a line that is
// not exactly `key value`, a number out of range, a repeated key, a missing final newline,
// NUL bytes, more than 1 MiB) is moved aside as settings.damaged-YYYYMMDD-HHMMSS.txt, with a
// one-line warning naming both files, and defaults are used. A leading UTF-8 byte order mark
// is skipped. A folder that cannot be created, or something other than a regular file in the
// settings file's place (a folder, a FIFO, a device), is reported once and the game goes on
// with the values in memory. A save that fails (a full disk, a folder made read-only) is
// reported once per run of failures; since every save writes the whole file, the next change
// simply tries again, and the first that succeeds says so. Reads never touch disk.
//
// A symlinked settings.txt is followed: the file it points to is read and replaced (in that
// file's folder), the link stays. One game at a time writes a profile: open() takes the lock
// file settings.lock beside the settings file (on a read-only descriptor when that is all the
// file allows); a game that finds it taken, or can't take it at all, reads the values, warns
// and keeps its changes in memory. Stores of one process share the lock.
class Store {
public:
    static constexpr const char* kFileName = "settings.txt";
    static constexpr const char* kTempPrefix = "settings.txt.tmp"; // + "-<pid>-<n>" per save
    static constexpr const char* kLockName = "settings.lock";
    static constexpr std::size_t kMaxBytes = 1u << 20;

    Store() = default; // in memory only, until open()

    // Loads the profile in `folder` (created when missing), replacing the values in memory.
    // Warnings go to `log` and stderr.
    void open(const std::filesystem::path& folder, Log* log = nullptr);
    // $XDG_DATA_HOME/throng, or ~/.local/share/throng when XDG_DATA_HOME is unset.
    static std::filesystem::path defaultFolder();

    int getInt(std::string_view key, int defaultValue = 0) const;
    // The value under `key` when it lies from `min` to `max`. A value outside is refused: it
    // reads as `defaultValue`, with a warning naming the key, the value and the range (once per
    // key and profile); the file keeps it until the key is written again.
    int getInt(std::string_view key, int defaultValue, int min, int max) const;
    // Writes the whole file when the value changed. If the write throws (only the test hook
    // does), the value in memory is put back so memory and disk agree, and the exception goes on.
    void setInt(std::string_view key, int value);
    bool hasKey(std::string_view key) const;

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path file() const {
        return folder_.empty() ? std::filesystem::path() : folder_ / kFileName;
    }
    // True while writes reach disk: a folder is open and the last save (if any) succeeded.
    bool persistent() const { return persistent_; }
    // True when open() found another game writing this profile.
    bool heldByAnotherGame() const { return heldByAnotherGame_; }
    const std::map<std::string, int, std::less<>>& values() const { return values_; }

    // Test hook: runs after the temp file is written and synced, before the rename. Throwing
    // from it stands for a crash at that moment: the temp file stays, the rename never happens.
    std::function<void()> beforeRename;

    struct Lock; // the profile's lock, shared by the Stores of one process

private:
    void load();
    void save();
    void warn(const std::string& line) const;
    // Reports that the profile can't be written at all, once, and stops writing.
    void fail(const std::string& line);
    // Reports a failed save, once per run of failures; the next save tries again.
    void saveFailed(const std::string& line);
    // Moves a damaged settings file aside; `reason` says what was wrong with it.
    void setAside(const std::string& reason);

    // The settings file's place: the profile's settings.txt, or where its link points.
    bool locate();
    enum class Locking { Taken, HeldByAnotherGame, Impossible };
    Locking lock(int& err);
    void removeLeftoverTemps() const;

    std::map<std::string, int, std::less<>> values_;
    std::filesystem::path folder_;
    std::filesystem::path target_; // the file actually read and replaced
    std::shared_ptr<Lock> lock_;
    Log* log_ = nullptr;
    bool writing_ = false;    // saves are tried
    bool persistent_ = false; // ... and the last one succeeded
    bool saveFailing_ = false;
    bool heldByAnotherGame_ = false;
    bool reportedFailure_ = false;
    mutable std::set<std::string, std::less<>> refusedKeys_; // out-of-range values already reported
};

} // namespace throng
