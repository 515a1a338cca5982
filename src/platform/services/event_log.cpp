#include "platform/services/event_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/core/log.h"

namespace throng {

EventLog::EventLog(std::filesystem::path file, Log* log, std::function<double()> clock)
    : file_(std::move(file)), log_(log), clock_(std::move(clock)) {}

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

    // The profile folder normally exists already (the settings store made it).
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);

    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot open", std::strerror(errno));
    // One write per line: with O_APPEND the line lands whole at the end of the file.
    std::string_view rest = line;
    int err = 0;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) fail("cannot write", std::strerror(err));
}

void EventLog::fail(const std::string& what, const std::string& error) {
    if (reportedFailure_) return;
    reportedFailure_ = true;
    const std::string line =
        "events: " + what + " " + file_.string() + " (" + error + "); later failures are not reported";
    // A log mirrored to stderr already shows the warning there.
    if (!log_ || !log_->mirrored()) std::fprintf(stderr, "%s\n", line.c_str());
    if (log_) log_->write(line);
}

} // namespace throng
