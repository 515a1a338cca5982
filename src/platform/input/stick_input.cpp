/*
 * Touch, keys and gamepad are each reduced to a vector no longer than 1 with y up, and
 * StickSources picks one of them without mixing. The floating stick follows a single pointer from
 * press to lift and ignores the others meanwhile.
 */
#include "platform/input/stick_input.h"

#include <algorithm>
#include <cmath>

#include "platform/input/joystick.h"

namespace throng {

Vec2 shapeDeflection(Vec2 raw, float deadZone) {
    const float length = std::hypot(raw.x, raw.y);
    deadZone = std::clamp(deadZone, 0.0f, 0.99f);
    if (!(length > deadZone)) return Vec2(0.0f); // also catches NaN
    // With a dead zone of 0.18, a length of 0.59 gives 0.41 / 0.82 = 0.5. The clamp to 0.99 keeps
    // the divisor above zero.
    const float shaped = (std::min(length, 1.0f) - deadZone) / (1.0f - deadZone);
    return raw * (shaped / length);
}

bool FloatingStick::press(std::int64_t pointer, Vec2 at, Vec2 screen) {
    if (pointer_) return false;
    if (at.x > screen.x * zoneRight || at.y < screen.y * zoneTop) return false;
    pointer_ = pointer;
    base_ = at_ = at;
    // Fixed until the next press. The floor of 1 keeps value from dividing by zero on an empty
    // screen.
    radius_ = std::max(1.0f, radiusFraction * std::min(screen.x, screen.y));
    return true;
}

void FloatingStick::move(std::int64_t pointer, Vec2 at) {
    if (pointer_ == pointer) at_ = at;
}

void FloatingStick::lift(std::int64_t pointer) {
    if (pointer_ == pointer) pointer_.reset();
}

Vec2 FloatingStick::knob() const {
    const Vec2 offset = at_ - base_;
    const float length = std::hypot(offset.x, offset.y);
    return length > radius_ ? base_ + offset * (radius_ / length) : at_;
}

Vec2 FloatingStick::value() const {
    if (!pointer_) return Vec2(0.0f);
    const Vec2 offset = (at_ - base_) / radius_;
    return shapeDeflection(Vec2(offset.x, -offset.y), deadZone);
}

Vec2 HeldKeys::value() const {
    const Vec2 v(float(right) - float(left), float(up) - float(down));
    const float length = std::hypot(v.x, v.y);
    // Right and up give about (0.71, 0.71). Opposite keys cancel to zero, which must not be
    // divided.
    return length > 0.0f ? v / length : v;
}

Vec2 gamepadStick(std::int16_t x, std::int16_t y, float deadZone) {
    // -32768 would reach just past -1; clamp so both directions end at exactly 1.
    auto axis = [](std::int16_t v) { return std::max(-1.0f, static_cast<float>(v) / 32767.0f); };
    return shapeDeflection(Vec2(axis(x), -axis(y)), deadZone);
}

Vec2 StickSources::value() const {
    if (screen.held()) return screen.value();
    // The exact comparison works because shapeDeflection returns a true zero inside the dead zone.
    if (pad != Vec2(0.0f)) return pad;
    return keys.value();
}

void StickSources::feed(VirtualJoystick& stick) const {
    const Vec2 v = value();
    stick.setAxes(v.x, v.y);
}

} // namespace throng
