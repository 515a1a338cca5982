#include "platform/store/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/core/log.h"

namespace throng {

namespace fs = std::filesystem;

namespace {

// Keys must survive the `key value` line format: no whitespace, no control bytes.
bool validKey(std::string_view key) {
    if (key.empty()) return false;
    for (unsigned char c : key)
        if (c <= 0x20 || c == 0x7F) return false;
    return true;
}

// A key as it may appear inside a one-line message.
std::string printable(std::string_view key) {
    std::string out(key);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

std::string osError(int err) {
    return std::strerror(err);
}

// Parses the whole file into `out`; returns what is wrong with it, if anything. Our writer
// never repeats a key and always ends the last line, so either means the file was damaged.
std::optional<std::string> parse(std::string_view text, std::map<std::string, int, std::less<>>& out) {
    if (text.empty()) return std::nullopt;
    if (text.back() != '\n') return "the last line is cut short";
    std::size_t lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const std::string where = "line " + std::to_string(lineNo);

        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) return where + " has no value";
        const std::string_view key = line.substr(0, space);
        const std::string_view value = line.substr(space + 1);
        if (!validKey(key)) return where + " has no valid key";

        const std::size_t digits = !value.empty() && value.front() == '-' ? 1 : 0;
        if (value.size() == digits) return where + " is not `key number`";
        for (std::size_t i = digits; i < value.size(); ++i)
            if (value[i] < '0' || value[i] > '9') return where + " is not `key number`";
        int number = 0;
        const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (ec == std::errc::result_out_of_range) return where + " has a number out of range";
        if (ec != std::errc() || ptr != value.data() + value.size()) return where + " is not `key number`";

        if (!out.emplace(std::string(key), number).second) return where + " repeats a key";
    }
    return std::nullopt;
}

// Writes all of `data` to `fd`; returns 0 or the OS error.
int writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// Makes a rename or a new file in `folder` durable; returns 0 or the OS error.
int syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err;
}

// Reads the whole file; nullopt with `err` set when it cannot be read (ENOENT: missing).
std::optional<std::string> readAll(const fs::path& file, int& err) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            ::close(fd);
            return std::nullopt;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char out[32];
    std::strftime(out, sizeof out, "%Y%m%d-%H%M%S", &local);
    return out;
}

} // namespace

void Store::open(const fs::path& folder, Log* log) {
    folder_ = folder;
    log_ = log;
    values_.clear();
    persistent_ = false;
    reportedFailure_ = false;

    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (!ec && !fs::is_directory(folder_, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) {
        fail("settings: cannot create the profile folder " + folder_.string() + " (" + ec.message() +
             "); settings are kept in memory only");
        return;
    }
    persistent_ = true;
    // A temp file means a crash came between writing it and the rename: settings.txt is
    // still the last complete save, so the temp file is dropped.
    ::unlink((folder_ / kTempName).c_str());
    load();
}

fs::path Store::defaultFolder() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "throng";
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : ".") / ".local" / "share" / "throng";
}

int Store::getInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void Store::setInt(std::string_view key, int value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == value) return;
    std::optional<int> previous;
    if (it != values_.end()) {
        previous = it->second;
        it->second = value;
    } else {
        it = values_.emplace(std::string(key), value).first;
    }
    if (!validKey(key)) {
        if (persistent_)
            warn("settings: the key \"" + printable(key) +
                 "\" cannot be written to the settings file; it is kept in memory only");
        return;
    }
    try {
        save();
    } catch (...) {
        // The write never happened (the file on disk holds the old values), so neither
        // does the change in memory.
        if (previous)
            it->second = *previous;
        else
            values_.erase(it);
        throw;
    }
}

bool Store::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void Store::load() {
    int err = 0;
    const std::optional<std::string> text = readAll(file(), err);
    if (!text) {
        if (err == ENOENT) return; // fresh profile
        // Writing over a file we could not read might destroy settings: stay in memory.
        fail("settings: cannot read " + file().string() + " (" + osError(err) +
             "); settings are kept in memory only");
        return;
    }
    if (std::optional<std::string> damage = parse(*text, values_)) {
        values_.clear();
        setAside(*damage);
    }
}

void Store::setAside(const std::string& reason) {
    const std::string stem = std::string("settings.damaged-") + timestamp();
    fs::path aside;
    for (int n = 1;; ++n) {
        aside = folder_ / (stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".txt");
        std::error_code ec;
        if (fs::symlink_status(aside, ec).type() == fs::file_type::not_found) break;
    }
    if (std::rename(file().c_str(), aside.c_str()) != 0) {
        // Saving now would overwrite the only copy of the damaged file.
        fail("settings: " + file().string() + " is damaged (" + reason + ") and could not be moved to " +
             aside.string() + " (" + osError(errno) + "); starting from defaults, kept in memory only");
        return;
    }
    syncFolder(folder_);
    warn("settings: " + file().string() + " is damaged (" + reason + "); moved it to " + aside.string() +
         " and started from defaults");
}

void Store::save() {
    if (!persistent_) return;
    std::string text;
    for (const auto& [key, value] : values_)
        if (validKey(key)) text += key + ' ' + std::to_string(value) + '\n';

    const fs::path temp = folder_ / kTempName;
    const auto failed = [&](const char* what, int err) {
        fail("settings: cannot save to " + folder_.string() + " (" + what + ": " + osError(err) +
             "); settings are kept in memory only");
    };
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failed("creating settings.txt.tmp", errno);
    int err = writeAll(fd, text);
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return failed("writing settings.txt.tmp", err);
    }

    if (beforeRename) beforeRename();

    if (std::rename(temp.c_str(), file().c_str()) != 0) {
        err = errno;
        ::unlink(temp.c_str());
        return failed("renaming settings.txt.tmp", err);
    }
    if ((err = syncFolder(folder_)) != 0) return failed("syncing the folder", err);
}

void Store::warn(const std::string& line) {
    // A log mirrored to stderr already shows the warning there.
    if (!log_ || !log_->mirrored()) std::fprintf(stderr, "%s\n", line.c_str());
    if (log_) log_->write(line);
}

void Store::fail(const std::string& line) {
    persistent_ = false;
    if (reportedFailure_) return;
    reportedFailure_ = true;
    warn(line);
}

} // namespace throng
