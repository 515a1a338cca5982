#pragma once
// How a person's hands become the two joystick values: the on-screen floating stick (mouse or
// touch), keys and a gamepad's left stick. No window is needed here; the window's event loop
// feeds these and writes the result into the player's VirtualJoystick.
#include <cstdint>
#include <optional>

#include "platform/core/math.h"

namespace throng {

class VirtualJoystick;

inline constexpr float kDefaultDeadZone = 0.18f;

// A stick deflection with its length clamped to 1, zero inside the dead zone, and the rest
// stretched so that the values rise smoothly from 0 at the dead zone's edge to 1 at full tilt.
Vec2 shapeDeflection(Vec2 raw, float deadZone);

// The on-screen stick. Its base appears wherever a finger or the mouse goes down (the window
// keeps presses on its buttons for them) and stays there until it lifts; the knob follows the
// pointer up to the stick's radius. Screen positions are in pixels, y growing downwards.
class FloatingStick {
public:
    float deadZone = kDefaultDeadZone;
    float radiusFraction = 0.12f; // stick radius as a share of the screen's shorter side
    // The area that takes a new base: left of this share of the width, below this share of
    // the height (the whole screen unless narrowed).
    float zoneRight = 1.0f, zoneTop = 0.0f;

    // A pointer went down. Returns true when it grabbed the stick (no other pointer holds it
    // and it is inside the area), so the caller doesn't hand it to buttons too.
    bool press(std::int64_t pointer, Vec2 at, Vec2 screen);
    void move(std::int64_t pointer, Vec2 at);
    void lift(std::int64_t pointer);

    bool held() const { return pointer_.has_value(); }
    Vec2 base() const { return base_; }
    Vec2 knob() const; // where the knob is drawn, within the radius of the base
    float radius() const { return radius_; }
    Vec2 value() const; // +x right, +y up, each -1..1

private:
    std::optional<std::int64_t> pointer_;
    Vec2 base_{0.0f}, at_{0.0f};
    float radius_ = 1.0f;
};

// Direction keys (WASD and arrows) held down. Diagonals are as long as a full tilt.
struct HeldKeys {
    bool left = false, right = false, up = false, down = false;
    Vec2 value() const;
};

// A gamepad's left stick as the game controller reports it: each axis -32768..32767, y down.
Vec2 gamepadStick(std::int16_t x, std::int16_t y, float deadZone = kDefaultDeadZone);

// The three sources, one result: the on-screen stick while held, else a gamepad deflected
// past its dead zone, else the keys.
struct StickSources {
    FloatingStick screen;
    HeldKeys keys;
    Vec2 pad{0.0f};

    Vec2 value() const;
    void feed(VirtualJoystick& stick) const;
};

} // namespace throng
