#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace throng {

class Log;

// The profile's event log: one JSON object per line in `<profile>/events.jsonl`,
//   {"service": ..., "event": ..., "parameters": {...}, [extra fields,] "time": <game seconds>}
// Parameters keep the order they were given in. Each append opens the file for appending,
// writes the whole line and closes it, so nothing waits in a buffer. A line lands whole or
// not at all: a short write (a full disk) is cut back to where the line began. A last line a
// crash or an older game left without its newline is ended first, so the next record starts
// on a line of its own. A failure is reported once (stderr and the debug log); later appends
// still try, silently.
//
// Only a regular file is written: anything else at the path (a FIFO would hold the game in
// open(), a device would swallow the log) is reported once and the records are kept in
// memory, as they are when the app asks for that (a profile another game is writing) or the
// log has no file.
//
// The file sinks of the outside services (FileAnalytics, FileSocial) share one EventLog:
//   auto events = std::make_shared<EventLog>(EventLog::inProfile(folder), &ctx.log);
//   events->setClock([&] { return scene.time().time; });
//   ctx.analytics = std::make_unique<FileAnalytics>(events);
//   ctx.social = std::make_unique<FileSocial>(events);
class EventLog {
public:
    static constexpr const char* kFileName = "events.jsonl";

    // An empty `file` keeps the records in memory.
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

    // From now on records are kept in memory, not written; says so once, with `why`.
    void keepInMemory(const std::string& why);
    bool inMemory() const { return inMemory_; }
    // The records kept in memory, each a line with its newline.
    const std::vector<std::string>& kept() const { return kept_; }

    const std::filesystem::path& file() const { return file_; }
    // True once an append has failed.
    bool failed() const { return reportedFailure_; }

private:
    void write(const std::string& line);
    void fail(const std::string& what, const std::string& error);
    void warn(const std::string& line);

    std::filesystem::path file_;
    Log* log_ = nullptr;
    std::function<double()> clock_;
    bool reportedFailure_ = false;
    bool inMemory_ = false;
    bool endChecked_ = false; // the file's last line is known to end in a newline
    std::vector<std::string> kept_;
};

} // namespace throng
