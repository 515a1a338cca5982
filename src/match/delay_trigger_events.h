#pragma once
#include <functional>
#include <vector>

#include "platform/core/component.h"

namespace throng {

// Runs a scene-configured list of actions some seconds after being asked to.
class DelayTriggerEvents : public Component {
public:
    // Run in list order; an empty list means none was configured.
    std::vector<std::function<void()>> actions;

    // Starts one delayed run and returns at once; runs overlap freely.
    void TriggerEvents(float delay);

private:
    Sequence delayed(float delay);
};

} // namespace throng
