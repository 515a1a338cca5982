#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace throng {

// App-event parameters, kept in the order they were filled.
using AppEventParameters = std::vector<std::pair<std::string, std::string>>;

// The social network SDK's app-event log.
class SocialSdk {
public:
    virtual ~SocialSdk() = default;
    virtual bool isInitialized() const = 0;
    // Starts initialisation; `onInitComplete` runs when it has completed.
    virtual void init(const std::function<void()>& onInitComplete) = 0;
    // Records an app activation.
    virtual void activateApp() = 0;
    virtual void logAppEvent(std::string_view name, std::optional<float> valueToSum,
                             const AppEventParameters& parameters) = 0;
};

} // namespace throng
