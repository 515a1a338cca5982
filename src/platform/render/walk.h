#pragma once
// How a figure walks: its stride phase follows the ground it covers, its limbs swing more the
// faster it goes (not at all at rest), it bobs twice a stride and leans into turns. The window's
// vertex shader poses the limbs from the speed, phase and lean kept here, with the same sums.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/math.h"
#include "platform/render_model/draw_state.h"

namespace throng::render::walk {

inline constexpr float kStride = 1.5f;         // units covered by one full stride (two steps)
inline constexpr float kFullSwingSpeed = 4.0f; // at this speed and above, the limbs swing fully
inline constexpr float kMaxSwing = 0.6f;       // radians either way
inline constexpr float kBob = 0.10f;           // units, at full swing
inline constexpr float kMaxLean = 0.28f;       // radians
inline constexpr float kFlashSeconds = 0.35f;

inline float swingShare(float speed) {
    return std::clamp(speed / kFullSwingSpeed, 0.0f, 1.0f);
}
// The legs' angle forward of straight down (the arms swing the other way).
inline float limbSwing(float speed, float phase) {
    return std::sin(phase) * swingShare(speed) * kMaxSwing;
}
inline float bob(float speed, float phase) {
    return std::abs(std::cos(phase)) * swingShare(speed) * kBob;
}

// Into -pi..pi; turns between two frames are small, so a subtraction or two does it.
inline float wrapAngle(float a) {
    constexpr float kPi = std::numbers::pi_v<float>;
    if (!std::isfinite(a)) return 0.0f;
    while (a > kPi) a -= 2.0f * kPi;
    while (a < -kPi) a += 2.0f * kPi;
    return a;
}

// One frame of a figure now at `at` facing `yaw`, `dt` game seconds after the last; a paused
// game (dt 0) leaves it as it was.
inline void advance(DrawState& s, const Vec3& at, float yaw, float dt) {
    if (!s.seen) {
        s.seen = true;
        s.at = at;
        s.yaw = yaw;
        return;
    }
    if (dt <= 0.0f) return;
    const float dx = at.x - s.at.x, dz = at.z - s.at.z;
    const float ground = std::sqrt(dx * dx + dz * dz);
    // A figure moved more than a sprint covers (placed, respawned) starts afresh.
    const float v = ground / dt > 30.0f ? 0.0f : ground / dt;
    const float follow = std::min(1.0f, dt * 12.0f);
    s.speed += (v - s.speed) * follow;
    if (s.speed < 0.05f) s.speed = 0.0f;
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    if (v > 0.0f) s.phase += ground * kTwoPi / kStride;
    while (s.phase >= kTwoPi) s.phase -= kTwoPi;
    const float turnRate = wrapAngle(yaw - s.yaw) / dt;
    const float lean = std::clamp(turnRate * swingShare(s.speed) * 0.08f, -kMaxLean, kMaxLean);
    s.lean += (lean - s.lean) * std::min(1.0f, dt * 8.0f);
    s.at = at;
    s.yaw = yaw;
}

} // namespace throng::render::walk
