#pragma once
#include <string_view>

namespace throng {

// The mobile analytics service: named events without parameters, buffered until sent.
class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    virtual void logEvent(std::string_view name) = 0;
    // Sends the buffered events now.
    virtual void dispatch() = 0;
};

} // namespace throng
