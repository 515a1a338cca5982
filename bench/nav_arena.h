#pragma once
// The arena the navigation benchmarks run on: a 200 x 200 ground with a 5 x 5 grid of houses,
// and the sunflower formation the crowds stand in.
#include <cmath>

#include "platform/core/math.h"
#include "platform/nav/nav_mesh.h"

namespace throng::bench {

inline NavBuildInput arena() {
    NavBuildInput in;
    in.groundMin = Vec3(-100, 0, -100);
    in.groundMax = Vec3(100, 0, 100);
    for (int gx = -2; gx <= 2; ++gx)
        for (int gz = -2; gz <= 2; ++gz)
            in.obstacles.push_back({Vec3(36.0f * gx, 2.0f, 36.0f * gz), Vec3(3.0f, 2.0f, 3.0f)});
    return in;
}

// Slot i of a formation around its leader, neighbours about `spacing` apart.
inline Vec3 sunflower(int i, float spacing = 1.2f) {
    const float r = spacing * 0.6f * std::sqrt(static_cast<float>(i) + 1.0f) + 1.0f;
    const float a = static_cast<float>(i) * 2.39996323f; // golden angle
    return Vec3(r * std::cos(a), 0.0f, r * std::sin(a));
}

// Where team t (of six) starts; its leader walks a loop around it.
inline Vec3 teamHome(int t) {
    const float a = static_cast<float>(t) * 1.04719755f;
    return Vec3(60.0f * std::cos(a), 0.0f, 60.0f * std::sin(a));
}

} // namespace throng::bench
