#pragma once
// Vector, rotation and colour types shared by the whole game.
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace throng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Quat = glm::quat;

inline Quat identityRotation() {
    return Quat(1.0f, 0.0f, 0.0f, 0.0f);
}

// Straight-line 3D distance between two positions.
inline float distance(const Vec3& a, const Vec3& b) {
    return glm::length(a - b);
}

// std::hypot(x, z), inline: squares of floats are exact in double and one rounding of their sum,
// the root and the float make the C library's answer, without its call on every member's step.
// Infinities and NaNs keep the library's rules.
inline float flatLength(float x, float z) {
    if (!std::isfinite(x) || !std::isfinite(z)) return std::hypot(x, z);
    const double dx = x;
    const double dz = z;
    return static_cast<float>(std::sqrt(dx * dx + dz * dz));
}

// A float colour, each channel from 0 to 1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

// A colour with one unsigned byte per channel; converts by dividing by 255.
struct Color32 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    Color toColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
    friend bool operator==(const Color32&, const Color32&) = default;
};

} // namespace throng
