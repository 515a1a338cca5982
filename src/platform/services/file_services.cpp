/*
 * Turns analytics and social calls into records in an event log that both sinks can share.
 * Analytics events wait in a buffer until dispatch, while social events are appended at once, so
 * lines in a shared log need not be in time order.
 */
#include "platform/services/file_services.h"

#include <utility>

namespace throng {

namespace {
constexpr const char* kAnalytics = "analytics";
constexpr const char* kSocial = "social";
} // namespace

FileAnalytics::FileAnalytics(std::shared_ptr<EventLog> events) : events_(std::move(events)) {}

void FileAnalytics::logEvent(std::string_view name) {
    // The time is taken now, not at dispatch: an event logged at 3 s and dispatched at 10 s is
    // recorded with 3.
    buffered_.push_back({std::string(name), events_->now()});
}

void FileAnalytics::dispatch() {
    // Taken out first so the buffer is empty even if writing throws.
    std::vector<Pending> sending = std::move(buffered_);
    buffered_.clear();
    for (const Pending& event : sending)
        events_->append(kAnalytics, event.name, nlohmann::ordered_json::object(), event.time);
}

FileSocial::FileSocial(std::shared_ptr<EventLog> events) : events_(std::move(events)) {}

void FileSocial::init(const std::function<void()>& onInitComplete) {
    initialized_ = true;
    events_->append(kSocial, "init", nlohmann::ordered_json::object(), events_->now());
    // Runs before init returns and after the record, so events it logs follow the init line.
    if (onInitComplete) onInitComplete();
}

void FileSocial::activateApp() {
    events_->append(kSocial, "activate_app", nlohmann::ordered_json::object(), events_->now());
}

void FileSocial::logAppEvent(std::string_view name, std::optional<float> valueToSum,
                             const AppEventParameters& parameters) {
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    for (const auto& [key, value] : parameters) fields[key] = value;
    // Null adds no field, as append merges only an object; a value of 2.5 puts "valueToSum": 2.5
    // before the time.
    nlohmann::ordered_json extra = nullptr;
    if (valueToSum) extra = {{"valueToSum", *valueToSum}};
    events_->append(kSocial, name, fields, events_->now(), extra);
}

} // namespace throng
