#include "match/delay_trigger_events.h"

namespace throng {

void DelayTriggerEvents::TriggerEvents(float delay) {
    startSequence(delayed(delay));
}

Sequence DelayTriggerEvents::delayed(float delay) {
    co_await wait(delay);
    if (actions.empty()) co_return;
    // Run a copy: an action may reconfigure the list it belongs to.
    const auto run = actions;
    for (const auto& action : run)
        if (action) action();
}

} // namespace throng
