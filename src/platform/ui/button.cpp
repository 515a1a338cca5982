#include "platform/ui/button.h"

#include "platform/core/game_object.h"

namespace throng {

bool Button::shown() const {
    return interactable && enabled() && gameObject().activeInHierarchy() && !gameObject().destroyed();
}

bool Button::press() {
    if (!shown()) return false;
    // An action may hide the button or load another scene; run a copy of the list.
    const auto actions = onClick;
    for (const auto& action : actions)
        if (action) action();
    return true;
}

} // namespace throng
