#pragma once
// The per-step snapshot of one collider that the broadphase and the overlap tests work on.
#include <algorithm>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/math.h"

namespace throng {

struct ColliderProxy {
    enum class Kind : std::uint8_t { Round, Box };

    std::uint64_t objectId = 0; // colliders of one object never pair with each other
    // The shape, by kind. Round: spheres and upright capsules are a vertical segment [y0, y1]
    // at (x, z) swept by r, held as {x, z, y0, y1, r}; their bounds follow from it. Box: its
    // world bounds, as {min x, y, z, max x, y, z}.
    float shape[6] = {};
    std::int16_t layer = 0; // as the object holds it
    bool trigger = false;
    Kind kind = Kind::Round;
    bool ignoresStay = false; // no component of the object handles staying contacts

    void setRound(float x, float z, float y0, float y1, float r) {
        kind = Kind::Round;
        shape[0] = x, shape[1] = z, shape[2] = y0, shape[3] = y1, shape[4] = r, shape[5] = 0.0f;
    }
    void setBox(const Vec3& lo, const Vec3& hi) {
        kind = Kind::Box;
        shape[0] = lo.x, shape[1] = lo.y, shape[2] = lo.z, shape[3] = hi.x, shape[4] = hi.y, shape[5] = hi.z;
    }
    bool round() const { return kind == Kind::Round; }
    // A round shape's segment and radius (0 for a box).
    float x() const { return round() ? shape[0] : 0.0f; }
    float z() const { return round() ? shape[1] : 0.0f; }
    float y0() const { return round() ? shape[2] : 0.0f; }
    float y1() const { return round() ? shape[3] : 0.0f; }
    float r() const { return round() ? shape[4] : 0.0f; }
    // Whether min() and max() are finite, from the same sums, four lanes at a time.
    bool boundsFinite() const {
#if defined(__SSE2__)
        const __m128 limit = _mm_set1_ps(3.40282347e+38f);
        const __m128 sign = _mm_set1_ps(-0.0f);
        auto finiteLanes = [&](__m128 v) {
            return _mm_movemask_ps(_mm_cmple_ps(_mm_andnot_ps(sign, v), limit));
        };
        if (round()) {
            // {x, z, y0, y1} less and plus r: min() is lanes 0, 2 and 1 of the first, max() 0, 3 and 1.
            const __m128 s = _mm_loadu_ps(shape), r = _mm_set1_ps(shape[4]);
            return (finiteLanes(_mm_sub_ps(s, r)) & 0x7) == 0x7 &&
                   (finiteLanes(_mm_add_ps(s, r)) & 0xB) == 0xB;
        }
        // {min x, y, z, max x} and {z of min, max x, y, z}.
        return finiteLanes(_mm_loadu_ps(shape)) == 0xF && (finiteLanes(_mm_loadu_ps(shape + 2)) & 0xE) == 0xE;
#else
        const Vec3 lo = min(), hi = max();
        return std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(lo.z) && std::isfinite(hi.x) &&
               std::isfinite(hi.y) && std::isfinite(hi.z);
#endif
    }
    // World bounds.
    Vec3 min() const {
        return round() ? Vec3(shape[0] - shape[4], shape[2] - shape[4], shape[1] - shape[4])
                       : Vec3(shape[0], shape[1], shape[2]);
    }
    Vec3 max() const {
        return round() ? Vec3(shape[0] + shape[4], shape[3] + shape[4], shape[1] + shape[4])
                       : Vec3(shape[3], shape[4], shape[5]);
    }
};
static_assert(sizeof(ColliderProxy) == 40);

inline bool boundsOverlap(const ColliderProxy& a, const ColliderProxy& b) {
    const Vec3 amin = a.min(), amax = a.max(), bmin = b.min(), bmax = b.max();
    return amin.x < bmax.x && bmin.x < amax.x && amin.z < bmax.z && bmin.z < amax.z && amin.y < bmax.y &&
           bmin.y < amax.y;
}

// Gap between two ranges on one axis (0 when they meet).
inline float rangeGap(float lo0, float hi0, float lo1, float hi1) {
    return std::max(0.0f, std::max(lo0, lo1) - std::min(hi0, hi1));
}

// Exact overlap of the shapes (touching surfaces do not count). Segments are vertical and boxes
// axis-aligned, so the closest distance splits into independent per-axis gaps.
inline bool shapesOverlap(const ColliderProxy& a, const ColliderProxy& b) {
    if (!a.round() && !b.round()) return boundsOverlap(a, b);
    if (a.round() && b.round()) {
        const float dx = a.x() - b.x(), dz = a.z() - b.z();
        const float dy = rangeGap(a.y0(), a.y1(), b.y0(), b.y1());
        const float rr = a.r() + b.r();
        return dx * dx + dz * dz + dy * dy < rr * rr;
    }
    const ColliderProxy& round = a.round() ? a : b;
    const ColliderProxy& box = a.round() ? b : a;
    const Vec3 lo = box.min(), hi = box.max();
    const float dx = rangeGap(round.x(), round.x(), lo.x, hi.x);
    const float dz = rangeGap(round.z(), round.z(), lo.z, hi.z);
    const float dy = rangeGap(round.y0(), round.y1(), lo.y, hi.y);
    return dx * dx + dz * dz + dy * dy < round.r() * round.r();
}

} // namespace throng
