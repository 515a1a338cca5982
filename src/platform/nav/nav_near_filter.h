#pragma once
// The follow steering's first test of a neighbour candidate, four grid entries at a time.
//
// Most candidates of a member's grid window are farther than it watches, so the steering
// first asks which of a run of entries are within reach, and then looks only at those. The
// lanes do the scalar test's own arithmetic, operation for operation, so they pass exactly the
// entries it passes: an entry is dropped only when d2 >= watch * watch, with
// dx = px - x, dz = pz - z, d2 = dx * dx + dz * dz and watch = (ri + r) + look. A NaN radius
// (or position) never compares, so it always passes: entries that must take the full path
// whatever their distance carry one.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace throng {

// Lanes in a run; arrays read by nearLanes need this many floats from the first one read.
constexpr int kNearLanes = 4;

// The scalar test for one entry: true unless it is out of reach.
inline bool nearOne(float x, float z, float r, float px, float pz, float ri, float look) {
    const float minD = ri + r;
    const float dx = px - x, dz = pz - z;
    const float d2 = dx * dx + dz * dz;
    const float watch = minD + look;
    return !(d2 >= watch * watch);
}

// Bit k set when entry k of x[0..3], z[0..3], r[0..3] passes nearOne.
inline unsigned nearLanes(const float* x, const float* z, const float* r, float px, float pz, float ri,
                          float look) {
#if defined(__SSE2__)
    const __m128 dx = _mm_sub_ps(_mm_set1_ps(px), _mm_loadu_ps(x));
    const __m128 dz = _mm_sub_ps(_mm_set1_ps(pz), _mm_loadu_ps(z));
    const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dz, dz));
    const __m128 watch = _mm_add_ps(_mm_add_ps(_mm_set1_ps(ri), _mm_loadu_ps(r)), _mm_set1_ps(look));
    // Not greater-or-equal, unordered included: a NaN passes, as in the scalar test.
    return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpnge_ps(d2, _mm_mul_ps(watch, watch))));
#else
    unsigned m = 0;
    for (int k = 0; k < kNearLanes; ++k)
        if (nearOne(x[k], z[k], r[k], px, pz, ri, look)) m |= 1u << k;
    return m;
#endif
}

} // namespace throng
