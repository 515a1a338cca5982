/*
 * Each recorder keeps what it is told in public members, where a test can read it directly.
 * Analytics names move from one list to the other on dispatch, while the social recorder holds the
 * init callback until completeInit() runs it, either inside init() or when the test calls it.
 */
#pragma once
// In-memory stand-ins for the outside services, behind the same interfaces.
#include <string>
#include <vector>

#include "platform/services/analytics.h"
#include "platform/services/feedback.h"
#include "platform/services/social.h"

namespace throng {

class RecordingAnalytics : public AnalyticsService {
public:
    void logEvent(std::string_view name) override { buffered.emplace_back(name); }
    void dispatch() override {
        ++dispatches;
        sent.insert(sent.end(), buffered.begin(), buffered.end());
        buffered.clear();
    }
    std::vector<std::string> buffered; // logged, not yet sent
    std::vector<std::string> sent;     // sent, in order
    int dispatches = 0;
};

class RecordingFeedback : public Feedback {
public:
    struct Entry {
        Moment what;
        Vec3 at;
        int amount;
    };
    void moment(Moment what, const Vec3& at, int amount) override { moments.push_back({what, at, amount}); }
    int count(Moment what) const {
        int n = 0;
        // Adds 1 per matching entry whatever its amount, so one moment with amount 5 counts once.
        for (const Entry& e : moments) n += e.what == what;
        return n;
    }
    std::vector<Entry> moments; // in order
};

class RecordingSocial : public SocialSdk {
public:
    struct AppEvent {
        std::string name;
        std::optional<float> valueToSum;
        AppEventParameters parameters;
    };

    bool isInitialized() const override { return initialized; }
    void init(const std::function<void()>& onInitComplete) override {
        ++initRequests;
        // Stored first because completeInit() calls it; a second init() replaces a callback still
        // waiting.
        pending = onInitComplete;
        if (completeAtOnce) completeInit();
    }
    void activateApp() override { ++activations; }
    void logAppEvent(std::string_view name, std::optional<float> valueToSum,
                     const AppEventParameters& parameters) override {
        events.push_back({std::string(name), valueToSum, parameters});
    }
    // Finishes a pending initialisation, as the SDK would some time after init().
    void completeInit() {
        initialized = true;
        // The flag is already set, so the callback sees isInitialized() return true. Running a
        // copy lets it call init() again, which reassigns pending, without destroying the function
        // being run.
        if (auto cb = pending) cb();
    }

    bool completeAtOnce = true;
    bool initialized = false;
    int initRequests = 0;
    int activations = 0;
    std::function<void()> pending;
    std::vector<AppEvent> events;
};

} // namespace throng
