#include "platform/ui/ui.h"

namespace throng {

bool Button::click() {
    if (!isActiveAndEnabled()) return false;
    // A copy: an action may reload the scene or rewire this button.
    const auto actions = onClick;
    for (const auto& action : actions)
        if (action) action();
    return true;
}

} // namespace throng
