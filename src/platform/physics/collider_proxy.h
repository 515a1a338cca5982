#pragma once
// The per-step snapshot of one collider that the broadphase and the overlap tests work on.
#include <algorithm>
#include <cstdint>

#include "platform/core/math.h"

namespace throng {

struct ColliderProxy {
    enum class Kind : std::uint8_t { Round, Box };

    std::uint64_t objectId = 0; // colliders of one object never pair with each other
    int layer = 0;
    bool trigger = false;
    Kind kind = Kind::Round;
    bool ignoresStay = false;  // no component of the object handles staying contacts
    Vec3 min{0.0f}, max{0.0f}; // world bounds
    // Round: spheres and upright capsules are a vertical segment [y0, y1] at (x, z) swept by r.
    float x = 0, z = 0, y0 = 0, y1 = 0, r = 0;
};

inline bool boundsOverlap(const ColliderProxy& a, const ColliderProxy& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.z < b.max.z && b.min.z < a.max.z &&
           a.min.y < b.max.y && b.min.y < a.max.y;
}

// Gap between two ranges on one axis (0 when they meet).
inline float rangeGap(float lo0, float hi0, float lo1, float hi1) {
    return std::max(0.0f, std::max(lo0, lo1) - std::min(hi0, hi1));
}

// Exact overlap of the shapes (touching surfaces do not count). Segments are vertical and boxes
// axis-aligned, so the closest distance splits into independent per-axis gaps.
inline bool shapesOverlap(const ColliderProxy& a, const ColliderProxy& b) {
    using K = ColliderProxy::Kind;
    if (a.kind == K::Box && b.kind == K::Box) return boundsOverlap(a, b);
    if (a.kind == K::Round && b.kind == K::Round) {
        const float dx = a.x - b.x, dz = a.z - b.z;
        const float dy = rangeGap(a.y0, a.y1, b.y0, b.y1);
        const float rr = a.r + b.r;
        return dx * dx + dz * dz + dy * dy < rr * rr;
    }
    const ColliderProxy& round = a.kind == K::Round ? a : b;
    const ColliderProxy& box = a.kind == K::Round ? b : a;
    const float dx = rangeGap(round.x, round.x, box.min.x, box.max.x);
    const float dz = rangeGap(round.z, round.z, box.min.z, box.max.z);
    const float dy = rangeGap(round.y0, round.y1, box.min.y, box.max.y);
    return dx * dx + dz * dz + dy * dy < round.r * round.r;
}

} // namespace throng
