#include "platform/store/store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>

#include "platform/core/log.h"
#include "platform/store/file_io.h"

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

// Reads the whole file (up to just past kMaxBytes); nullopt with `err` set when it cannot be
// read (ENOENT: missing), and `kind` naming what stands there when it is no regular file.
// Opened without blocking and checked before reading: a FIFO would hold the game for ever.
std::optional<std::string> readAll(const fs::path& file, int& err, std::string& kind) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        err = errno;
        ::close(fd);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        err = EINVAL;
        kind = fileKindName(st.st_mode);
        ::close(fd);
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
        if (text.size() > Store::kMaxBytes) break; // damaged anyway; no need to read it all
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

// Held by every Store of this process that opened the same settings folder; the kernel
// drops the lock when the last one closes, or when the process dies.
struct Store::Lock {
    int fd = -1;
    ~Lock() {
        if (fd >= 0) ::close(fd);
    }
};

namespace {

std::mutex locksMutex;
std::map<std::string, std::weak_ptr<Store::Lock>> locks; // by settings folder

// Names of this process's temp files: unique per save, so two writers never share one.
std::string tempName() {
    static std::atomic<unsigned> counter{0};
    return std::string(Store::kTempPrefix) + "-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter++);
}

} // namespace

void Store::open(const fs::path& folder, Log* log) {
    folder_ = folder;
    log_ = log;
    values_.clear();
    refusedKeys_.clear();
    lock_.reset();
    writing_ = persistent_ = false;
    saveFailing_ = heldByAnotherGame_ = false;
    reportedFailure_ = false;

    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (!ec && !fs::is_directory(folder_, ec) && !ec) ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) {
        fail("settings: cannot create the profile folder " + folder_.string() + " (" + ec.message() +
             "); settings are kept in memory only");
        return;
    }
    if (!locate()) return;
    writing_ = persistent_ = true;
    int err = 0;
    const Locking locking = lock(err);
    if (locking != Locking::Taken) {
        // Another game may write this profile: read what it saved, never write over it.
        const std::string lockFile = (target_.parent_path() / kLockName).string();
        heldByAnotherGame_ = locking == Locking::HeldByAnotherGame;
        fail(heldByAnotherGame_ ? "settings: another game is using the profile " + folder_.string() + " (" +
                                      lockFile + " is held); this game's settings are kept in memory only"
                                : "settings: cannot take the profile's lock " + lockFile + " (" +
                                      osError(err) + "); this game's settings are kept in memory only");
        load();
        return;
    }
    // Temp files mean a crash came between writing one and its rename: settings.txt is
    // still the last complete save, so they are dropped.
    removeLeftoverTemps();
    load();
}

bool Store::locate() {
    // Follow a chain of links by hand: the file at its end is the one saves replace, and a
    // dangling link names where the first save goes.
    target_ = folder_ / kFileName;
    for (int hops = 0;; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target_, ec)) || ec) return true;
        if (hops == 40) break;
        const fs::path next = fs::read_symlink(target_, ec);
        if (ec) break;
        target_ = next.is_absolute() ? next : target_.parent_path() / next;
    }
    fail("settings: " + file().string() +
         " is a link that cannot be followed; settings are kept in memory only");
    return false;
}

Store::Locking Store::lock(int& err) {
    const fs::path dir = target_.parent_path();
    std::error_code ec;
    const fs::path key = fs::weakly_canonical(dir, ec);
    const std::string name = (ec ? dir : key).string();
    std::lock_guard<std::mutex> guard(locksMutex);
    if (auto held = locks[name].lock()) {
        lock_ = held;
        return Locking::Taken;
    }
    auto fresh = std::make_shared<Lock>();
    const fs::path file = dir / kLockName;
    fresh->fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    // flock needs no write access: a lock file we may only read still keeps two games apart.
    if (fresh->fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        err = errno;
        fresh->fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fresh->fd < 0 && errno != ENOENT) err = errno; // else: not there, and can't be made
    } else if (fresh->fd < 0) {
        err = errno;
    }
    if (fresh->fd < 0) return Locking::Impossible;
    if (::flock(fresh->fd, LOCK_EX | LOCK_NB) != 0) {
        err = errno;
        return err == EWOULDBLOCK ? Locking::HeldByAnotherGame : Locking::Impossible;
    }
    locks[name] = fresh;
    lock_ = std::move(fresh);
    return Locking::Taken;
}

void Store::removeLeftoverTemps() const {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(target_.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kTempPrefix, 0) == 0 && entry.is_regular_file(ec)) ::unlink(entry.path().c_str());
    }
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

int Store::getInt(std::string_view key, int defaultValue, int min, int max) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const int value = it->second;
    if (value >= min && value <= max) return value;
    if (refusedKeys_.insert(std::string(key)).second)
        warn("settings: " + (folder_.empty() ? std::string("the profile") : file().string()) + ": \"" +
             printable(key) + "\" holds " + std::to_string(value) + ", expected " + std::to_string(min) +
             " to " + std::to_string(max) + "; it reads as " + std::to_string(defaultValue));
    return defaultValue;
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
        if (writing_)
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
    std::string kind;
    const std::optional<std::string> text = readAll(target_, err, kind);
    if (!text) {
        if (err == ENOENT) return; // fresh profile
        // Writing over a file we could not read might destroy settings: stay in memory.
        if (!kind.empty())
            fail("settings: " + file().string() + " is " + kind +
                 ", not a regular file; settings are kept in memory only");
        else
            fail("settings: cannot read " + file().string() + " (" + osError(err) +
                 "); settings are kept in memory only");
        return;
    }
    std::string_view body = *text;
    // Some editors start a saved file with a byte order mark; it is not part of the first key.
    if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
    std::optional<std::string> damage;
    if (body.size() > kMaxBytes)
        damage = "larger than 1 MiB";
    else
        damage = parse(body, values_);
    if (damage) {
        values_.clear();
        // A game that only reads this profile leaves the file to the one that writes it.
        if (writing_) setAside(*damage);
    }
}

void Store::setAside(const std::string& reason) {
    const std::string stem = std::string("settings.damaged-") + timestamp();
    const fs::path folder = target_.parent_path();
    fs::path aside;
    for (int n = 1;; ++n) {
        aside = folder / (stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".txt");
        std::error_code ec;
        if (fs::symlink_status(aside, ec).type() == fs::file_type::not_found) break;
    }
    if (std::rename(target_.c_str(), aside.c_str()) != 0) {
        // Saving now would overwrite the only copy of the damaged file.
        fail("settings: " + file().string() + " is damaged (" + reason + ") and could not be moved to " +
             aside.string() + " (" + osError(errno) + "); starting from defaults, kept in memory only");
        return;
    }
    syncFolder(folder);
    warn("settings: " + file().string() + " is damaged (" + reason + "); moved it to " + aside.string() +
         " and started from defaults");
}

void Store::save() {
    if (!writing_) return;
    std::string text;
    for (const auto& [key, value] : values_)
        if (validKey(key)) text += key + ' ' + std::to_string(value) + '\n';

    const fs::path folder = target_.parent_path();
    const fs::path temp = folder / tempName();
    const auto failed = [&](const char* what, int err) {
        saveFailed("settings: cannot save to " + target_.string() + " (" + what + ": " + osError(err) +
                   "); settings are kept in memory and the next change tries again");
    };
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return failed("creating a temp file", errno);
    // The new file keeps the old one's permissions (a settings file made private stays so).
    struct stat old {};
    if (::stat(target_.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    int err = writeAll(fd, text);
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return failed("writing the temp file", err);
    }

    if (beforeRename) beforeRename();

    if (std::rename(temp.c_str(), target_.c_str()) != 0) {
        err = errno;
        ::unlink(temp.c_str());
        return failed("renaming the temp file", err);
    }
    if ((err = syncFolder(folder)) != 0) return failed("syncing the folder", err);
    persistent_ = true;
    if (saveFailing_) {
        saveFailing_ = false;
        warn("settings: saved to " + target_.string() + " again");
    }
}

void Store::warn(const std::string& line) const {
    // A log mirrored to stderr already shows the warning there.
    if (!log_ || !log_->mirrored()) std::fprintf(stderr, "%s\n", line.c_str());
    if (log_) log_->write(line);
}

void Store::fail(const std::string& line) {
    writing_ = persistent_ = false;
    if (reportedFailure_) return;
    reportedFailure_ = true;
    warn(line);
}

void Store::saveFailed(const std::string& line) {
    persistent_ = false;
    if (saveFailing_) return;
    saveFailing_ = true;
    warn(line);
}

} // namespace throng
