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
// Every write reaches disk atomically (temp file in the same folder, fsync, rename, fsync of
// the folder), so a crash leaves the old or the new file. A missing file reads defaults; a
// damaged one is moved aside under a name that says so, with a one-line warning naming both
// files, and defaults are used. A folder that cannot be created or written is reported once
// and the game goes on with the values in memory.
class Store {
public:
    static constexpr const char* kFileName = "settings.txt";

    Store() = default; // in memory only, until open()

    // Loads the profile in `folder` (created when missing). Warnings go to `log` and stderr.
    void open(const std::filesystem::path& folder, Log* log = nullptr);
    // $XDG_DATA_HOME/throng, or ~/.local/share/throng when XDG_DATA_HOME is unset.
    static std::filesystem::path defaultFolder();

    int getInt(std::string_view key, int defaultValue = 0) const;
    void setInt(std::string_view key, int value);
    bool hasKey(std::string_view key) const;

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path file() const {
        return folder_.empty() ? std::filesystem::path() : folder_ / kFileName;
    }
    // True while writes reach disk (a folder is open and no write has failed).
    bool persistent() const { return persistent_; }
    const std::map<std::string, int, std::less<>>& values() const { return values_; }

    // Test hook: runs after the temp file is written and synced, before the rename.
    std::function<void()> beforeRename;

private:
    void load();
    void save();
    void warn(const std::string& line);

    std::map<std::string, int, std::less<>> values_;
    std::filesystem::path folder_;
    Log* log_ = nullptr;
    bool persistent_ = false;
    bool reportedFailure_ = false;
};

} // namespace throng
