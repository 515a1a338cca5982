#pragma once
#include <filesystem>
#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace throng {

class Log;

// The profile's event log: one JSON object per line in `<profile>/events.jsonl`,
//   {"service": ..., "event": ..., "parameters": {...}, [extra fields,] "time": <game seconds>}
// Parameters keep the order they were given in. Each append opens the file for appending,
// writes the whole line and closes it, so nothing waits in a buffer. A failure is reported
// once (stderr and the debug log); later appends still try, silently.
//
// The file sinks of the outside services (FileAnalytics, FileSocial) share one EventLog:
//   auto events = std::make_shared<EventLog>(EventLog::inProfile(folder), &ctx.log);
//   events->setClock([&] { return scene.time().time; });
//   ctx.analytics = std::make_unique<FileAnalytics>(events);
//   ctx.social = std::make_unique<FileSocial>(events);
class EventLog {
public:
    static constexpr const char* kFileName = "events.jsonl";

    explicit EventLog(std::filesystem::path file, Log* log = nullptr, std::function<double()> clock = {});
    // The event log file of a profile folder.
    static std::filesystem::path inProfile(const std::filesystem::path& folder) { return folder / kFileName; }

    // Game time in seconds for the records; reads 0 until set.
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    double now() const { return clock_ ? clock_() : 0.0; }

    // Appends one record. `extra` (an object, or null) adds its fields between "parameters"
    // and "time".
    void append(std::string_view service, std::string_view event, const nlohmann::ordered_json& parameters,
                double time, const nlohmann::ordered_json& extra = nullptr);

    const std::filesystem::path& file() const { return file_; }
    // True once an append has failed.
    bool failed() const { return reportedFailure_; }

private:
    void fail(const std::string& what, const std::string& error);

    std::filesystem::path file_;
    Log* log_ = nullptr;
    std::function<double()> clock_;
    bool reportedFailure_ = false;
};

} // namespace throng
