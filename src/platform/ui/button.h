#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace throng {

// Something the player can press: a mouse click, a touch, Enter or a gamepad button all end in
// press(). A button acts only while it is shown, so a press on a hidden one does nothing.
class Button : public Component {
public:
    std::vector<std::function<void()>> onClick; // the scene's action list, run in order
    bool interactable = true;

    // True when a press would act now: enabled, interactable, and every object up to the root
    // active.
    bool shown() const;
    // Runs the action list and returns true, or refuses (returns false) while not shown.
    bool press();
};

} // namespace throng
