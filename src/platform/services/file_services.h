#pragma once
// The outside services as file sinks: both write their records to the profile's EventLog
// (see event_log.h for how the app wires them). Tests use the recorders in recorders.h.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/analytics.h"
#include "platform/services/event_log.h"
#include "platform/services/social.h"

namespace throng {

// Analytics: events wait in a buffer with the game time they were logged at, and reach the
// event log (service "analytics", no parameters) only when dispatched.
class FileAnalytics : public AnalyticsService {
public:
    explicit FileAnalytics(std::shared_ptr<EventLog> events);

    void logEvent(std::string_view name) override;
    void dispatch() override;

    std::size_t bufferedCount() const { return buffered_.size(); }
    const std::shared_ptr<EventLog>& events() const { return events_; }

private:
    struct Pending {
        std::string name;
        double time;
    };
    std::shared_ptr<EventLog> events_;
    std::vector<Pending> buffered_;
};

// Social SDK: initialisation completes at once; every call is one record (service "social")
// written straight away: "init", "activate_app", and each app event with its parameters in
// order and "valueToSum" when given.
class FileSocial : public SocialSdk {
public:
    explicit FileSocial(std::shared_ptr<EventLog> events);

    bool isInitialized() const override { return initialized_; }
    void init(const std::function<void()>& onInitComplete) override;
    void activateApp() override;
    void logAppEvent(std::string_view name, std::optional<float> valueToSum,
                     const AppEventParameters& parameters) override;

    const std::shared_ptr<EventLog>& events() const { return events_; }

private:
    std::shared_ptr<EventLog> events_;
    bool initialized_ = false;
};

} // namespace throng
