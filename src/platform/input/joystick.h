#pragma once
#include <algorithm>

#include "platform/core/component.h"

namespace throng {

// A stick with two axes, each from -1 to 1 (+x right, +y up/away). The on-screen stick, keys,
// gamepads and the bot all feed the player's movement through this.
class Joystick : public Component {
public:
    virtual float horizontal() const = 0;
    virtual float vertical() const = 0;
};

// A stick whose axes are set from code: tests, the headless bot, and the input layer's feed.
class VirtualJoystick : public Joystick {
public:
    float horizontal() const override { return horizontal_; }
    float vertical() const override { return vertical_; }
    // Values are clamped to -1..1, as a real stick reports them.
    void setAxes(float horizontal, float vertical) {
        horizontal_ = std::clamp(horizontal, -1.0f, 1.0f);
        vertical_ = std::clamp(vertical, -1.0f, 1.0f);
    }
    void release() { setAxes(0.0f, 0.0f); }

private:
    float horizontal_ = 0.0f;
    float vertical_ = 0.0f;
};

} // namespace throng
