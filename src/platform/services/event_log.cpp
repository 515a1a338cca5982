#include "platform/services/event_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/log.h"
#include "platform/store/file_io.h"

namespace throng {

EventLog::EventLog(std::filesystem::path file, Log* log, std::function<double()> clock)
    : file_(std::move(file)), log_(log), clock_(std::move(clock)), inMemory_(file_.empty()) {}

void EventLog::append(std::string_view service, std::string_view event,
                      const nlohmann::ordered_json& parameters, double time,
                      const nlohmann::ordered_json& extra) {
    nlohmann::ordered_json record;
    record["service"] = service;
    record["event"] = event;
    record["parameters"] = parameters.is_null() ? nlohmann::ordered_json::object() : parameters;
    if (extra.is_object())
        for (const auto& [key, value] : extra.items()) record[key] = value;
    record["time"] = time;
    // Texts that are not valid UTF-8 are written with replacement characters, never thrown.
    const std::string line =
        record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
    if (!inMemory_) write(line);
    if (inMemory_) kept_.push_back(line);
}

void EventLog::write(const std::string& line) {
    // The profile folder normally exists already (the settings store made it).
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);

    // Looked at before opening, and the open never waits: a FIFO without a reader would hold
    // the game in open() for ever.
    struct stat st {};
    if (::stat(file_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return keepInMemory(file_.string() + " is " + fileKindName(st.st_mode) + ", not a regular file");
    // Read access only to look at the last byte; a file we may only write is still written.
    constexpr int kFlags = O_CREAT | O_APPEND | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(file_.c_str(), O_RDWR | kFlags, 0644);
    if (fd < 0 && errno == EACCES) fd = ::open(file_.c_str(), O_WRONLY | kFlags, 0644);
    if (fd < 0) return fail("cannot open", std::strerror(errno));
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        return keepInMemory(file_.string() + " is " + fileKindName(st.st_mode) + ", not a regular file");
    }

    // Where this line begins: a write cut short is truncated back to here.
    const off_t begin = ::lseek(fd, 0, SEEK_END);
    std::string text;
    if (!endChecked_ && begin > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, begin - 1) == 1 && last != '\n') text = "\n";
    }
    text += line;
    int err = writeAll(fd, text);
    if (err != 0 && begin >= 0 && ::ftruncate(fd, begin) != 0) {
        // Left as it is; the next append ends the cut line before its own.
        endChecked_ = false;
    } else {
        endChecked_ = err == 0 || endChecked_;
    }
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) fail("cannot write", std::strerror(err));
}

void EventLog::keepInMemory(const std::string& why) {
    if (inMemory_) return;
    inMemory_ = true;
    warn("events: " + why + "; this game's events are kept in memory only");
}

void EventLog::fail(const std::string& what, const std::string& error) {
    if (reportedFailure_) return;
    reportedFailure_ = true;
    warn("events: " + what + " " + file_.string() + " (" + error + "); later failures are not reported");
}

void EventLog::warn(const std::string& line) {
    // A log mirrored to stderr already shows the warning there.
    if (!log_ || !log_->mirrored()) std::fprintf(stderr, "%s\n", line.c_str());
    if (log_) log_->write(line);
}

} // namespace throng
