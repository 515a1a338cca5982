#pragma once
// The follow steering's neighbour arithmetic, one pair at a time and four (or eight) at a time.
//
// Most candidates of a member's grid window are farther than it watches, so the steering
// first asks which of a run of entries are within reach (nearLanes), and then works out the
// pushes of the members among them four at a time (nearMembers). The lanes do the one-pair
// code's own arithmetic, operation for operation, and a lane that takes nothing gives +0, which
// leaves a sum that starts at +0 unchanged to the bit: the sums come out the same as pair by
// pair. A NaN radius (or position) never compares, so nearLanes always passes it: entries that
// must take the full path whatever their distance carry one.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Eight lanes at a time where the processor has them (checked while running): the same IEEE
// operations lane for lane, so the same bits as four at a time (no fused multiply-adds, which
// the "avx" target does not allow).
#define THRONG_NEAR_WIDE 1
#include <immintrin.h>
#endif

#include <algorithm>
#include <cmath>

namespace throng {

// Lanes in a run; arrays read by nearLanes need this many floats from the first one read
// (kWideLanes for the wide runs).
constexpr int kNearLanes = 4;
constexpr int kWideLanes = 8;

constexpr float kPushShare = 0.35f; // part of an overlap each member resolves per step
constexpr float kYieldShare = 1.6f; // pushes a resting member takes from one on its way (of two)
constexpr float kLook = 1.0f;       // how far beyond contact oncoming neighbours are watched
constexpr float kHorizon = 0.5f;    // seconds of closing looked ahead
constexpr float kSidePad = 0.2f;    // clearance beyond contact kept when passing
constexpr float kSideShare = 0.5f;  // part of the closing speed each of the two turns aside
constexpr float kStacked = 1e-8f;   // pairs closer than this (squared) are split by their order
constexpr int kNearCircles = 16;    // circles kept per member; more fall back to a full scan

// What a member's neighbours give it in a step: the push out of overlaps (cx, cz), the turn
// aside (sx, sz), and the obstacle circles within reach to keep it out of after the move
// (all of them when more than kNearCircles were found).
struct NearSums {
    float cx = 0.0f, cz = 0.0f, sx = 0.0f, sz = 0.0f;
    int circles[kNearCircles];
    int circleCount = 0;
    bool allCircles = false;
};

// A member's share of an overlap with a neighbour, by how each of them moves (0: pushed by no
// one; 1: on its way; 2: standing where it wants to be). A member on its way shoulders past
// those already standing on their spots: they give way more, then step back.
constexpr float nearShare(unsigned char mi, unsigned char mj) {
    return mj == 0    ? 2.0f * kPushShare
           : mi == mj ? kPushShare
           : mi == 2  ? kYieldShare * kPushShare
                      : (2.0f - kYieldShare) * kPushShare;
}

// The push out of an overlap (d2 < minD * minD, not stacked), added to cx, cz.
inline void nearPush(float dx, float dz, float d2, float minD, float share, float& cx, float& cz) {
    const float d = std::sqrt(d2);
    const float push = (minD - d) * share / d;
    cx += dx * push;
    cz += dz * push;
}

// The turn aside from a neighbour at dx, dz (d2 apart, minD at contact) on a closing course
// ux, uz relative to us, added to sx, sz.
inline void nearSide(float dx, float dz, float d2, float minD, float ux, float uz, float& sx, float& sz) {
    const float u2 = ux * ux + uz * uz;
    const float closing = -(dx * ux + dz * uz);
    if (u2 < 0.25f || closing <= 0.0f) return;
    // Time until the gap closes (edge to edge, so large circles count from their rim).
    const float dist = std::sqrt(d2);
    const float t = std::max(0.0f, dist - minD) * dist / closing;
    if (t >= kHorizon) return;
    const float tc = closing / u2; // closest approach of the centres
    const float mx = dx + ux * tc, mz = dz + uz * tc;
    const float m2 = mx * mx + mz * mz, clear = minD + kSidePad;
    if (m2 >= clear * clear) return;
    const float m = std::sqrt(m2), u = std::sqrt(u2);
    // Pass on the side the closest approach already leans to; dead ahead, both keep to the
    // right of their closing course (opposite sides of the pair).
    float ex = uz / u, ez = -ux / u;
    if (m > 1e-3f) {
        ex = mx / m;
        ez = mz / m;
    }
    const float w = (1.0f - t / kHorizon) * (clear - m) / clear * kSideShare * u;
    sx += ex * w;
    sz += ez * w;
}

// Four member neighbours at once: lane k of push and side gets what neighbour k (at x, z,
// moving vx, vz, radius r, overlap share `share`) gives the member at px, pz moving ownVx,
// ownVz: nearPush's and nearSide's terms, +0 where they add nothing. Bit k of the result is
// set for a lane stacked on the member's spot, whose terms the caller works out itself. Only
// the lanes whose bits are set in `live` are wanted: the rest come out as garbage (or +0), and
// a stage none of the wanted lanes needs is left out (most pairs neither overlap nor close in).
// `adds` has bit k set for a lane whose terms may be other than +0: every other lane's are
// +0, and adding +0 (or -0) to a sum that started at +0 leaves it as it was (round to nearest
// never makes -0 of two values unless both are -0), so the caller may pass them by.
template <int Lanes>
struct NearTermsOf {
    float cx[Lanes], cz[Lanes], sx[Lanes], sz[Lanes];
    unsigned adds;
};
using NearTerms = NearTermsOf<kNearLanes>;

// The scalar test for one entry: true unless it is out of reach.
inline bool nearOne(float x, float z, float r, float px, float pz, float ri, float look) {
    const float minD = ri + r;
    const float dx = px - x, dz = pz - z;
    const float d2 = dx * dx + dz * dz;
    const float watch = minD + look;
    return !(d2 >= watch * watch);
}

// Dividing by a power of two is multiplying by its inverse, to the bit.
static_assert(kHorizon == 0.5f, "the lanes multiply by 1 / kHorizon");

inline unsigned nearMembers(const float* x, const float* z, const float* vx, const float* vz, const float* r,
                            const float* share, float px, float pz, float ownVx, float ownVz, float ri,
                            NearTerms& out, unsigned live = (1u << kNearLanes) - 1u) {
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 minD = _mm_add_ps(_mm_set1_ps(ri), _mm_loadu_ps(r));
    const __m128 dx = _mm_sub_ps(_mm_set1_ps(px), _mm_loadu_ps(x));
    const __m128 dz = _mm_sub_ps(_mm_set1_ps(pz), _mm_loadu_ps(z));
    const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dz, dz));
    const __m128 overlap = _mm_cmplt_ps(d2, _mm_mul_ps(minD, minD));
    const __m128 stacked = _mm_and_ps(overlap, _mm_cmplt_ps(d2, _mm_set1_ps(kStacked)));
    const __m128 pushing = _mm_andnot_ps(stacked, overlap);
    const auto stackedLanes = static_cast<unsigned>(_mm_movemask_ps(stacked));
    // nearPush
    const __m128 d = _mm_sqrt_ps(d2);
    const auto pushLanes = static_cast<unsigned>(_mm_movemask_ps(pushing));
    out.adds = 0;
    if ((pushLanes & live) != 0) {
        const __m128 push = _mm_div_ps(_mm_mul_ps(_mm_sub_ps(minD, d), _mm_loadu_ps(share)), d);
        _mm_storeu_ps(out.cx, _mm_and_ps(pushing, _mm_mul_ps(dx, push)));
        _mm_storeu_ps(out.cz, _mm_and_ps(pushing, _mm_mul_ps(dz, push)));
        out.adds = pushLanes;
    } else {
        _mm_storeu_ps(out.cx, zero);
        _mm_storeu_ps(out.cz, zero);
    }
    // nearSide
    const __m128 ux = _mm_sub_ps(_mm_set1_ps(ownVx), _mm_loadu_ps(vx));
    const __m128 uz = _mm_sub_ps(_mm_set1_ps(ownVz), _mm_loadu_ps(vz));
    const __m128 u2 = _mm_add_ps(_mm_mul_ps(ux, ux), _mm_mul_ps(uz, uz));
    const __m128 closing = _mm_xor_ps(sign, _mm_add_ps(_mm_mul_ps(dx, ux), _mm_mul_ps(dz, uz)));
    __m128 side = _mm_andnot_ps(
        stacked, _mm_and_ps(_mm_cmpnlt_ps(u2, _mm_set1_ps(0.25f)), _mm_cmpnle_ps(closing, zero)));
    if ((static_cast<unsigned>(_mm_movemask_ps(side)) & live) == 0) {
        _mm_storeu_ps(out.sx, zero);
        _mm_storeu_ps(out.sz, zero);
        return stackedLanes;
    }
    // std::max(0, v) is v only when 0 < v (a NaN gives 0), as _mm_max_ps(v, 0) is.
    const __m128 t = _mm_div_ps(_mm_mul_ps(_mm_max_ps(_mm_sub_ps(d, minD), zero), d), closing);
    side = _mm_and_ps(side, _mm_cmpnge_ps(t, _mm_set1_ps(kHorizon)));
    const __m128 tc = _mm_div_ps(closing, u2);
    const __m128 mx = _mm_add_ps(dx, _mm_mul_ps(ux, tc)), mz = _mm_add_ps(dz, _mm_mul_ps(uz, tc));
    const __m128 m2 = _mm_add_ps(_mm_mul_ps(mx, mx), _mm_mul_ps(mz, mz));
    const __m128 clear = _mm_add_ps(minD, _mm_set1_ps(kSidePad));
    side = _mm_and_ps(side, _mm_cmpnge_ps(m2, _mm_mul_ps(clear, clear)));
    if ((static_cast<unsigned>(_mm_movemask_ps(side)) & live) == 0) {
        _mm_storeu_ps(out.sx, zero);
        _mm_storeu_ps(out.sz, zero);
        return stackedLanes;
    }
    const __m128 m = _mm_sqrt_ps(m2), u = _mm_sqrt_ps(u2);
    const __m128 lean = _mm_cmpgt_ps(m, _mm_set1_ps(1e-3f));
    // Dead-ahead courses are rare: their divisions are left out of the runs without one.
    __m128 ex = _mm_div_ps(mx, m), ez = _mm_div_ps(mz, m);
    if (_mm_movemask_ps(_mm_andnot_ps(lean, side)) != 0) {
        ex = _mm_or_ps(_mm_and_ps(lean, ex), _mm_andnot_ps(lean, _mm_div_ps(uz, u)));
        ez = _mm_or_ps(_mm_and_ps(lean, ez), _mm_andnot_ps(lean, _mm_div_ps(_mm_xor_ps(sign, ux), u)));
    }
    const __m128 w = _mm_mul_ps(
        _mm_mul_ps(
            _mm_div_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(t, _mm_set1_ps(1.0f / kHorizon))),
                                  _mm_sub_ps(clear, m)),
                       clear),
            _mm_set1_ps(kSideShare)),
        u);
    _mm_storeu_ps(out.sx, _mm_and_ps(side, _mm_mul_ps(ex, w)));
    _mm_storeu_ps(out.sz, _mm_and_ps(side, _mm_mul_ps(ez, w)));
    out.adds |= static_cast<unsigned>(_mm_movemask_ps(side));
    return stackedLanes;
#else
    unsigned stackedLanes = 0;
    for (int k = 0; k < kNearLanes; ++k) {
        out.cx[k] = out.cz[k] = out.sx[k] = out.sz[k] = 0.0f;
        const float minD = ri + r[k];
        const float dx = px - x[k], dz = pz - z[k];
        const float d2 = dx * dx + dz * dz;
        if (d2 < minD * minD) {
            if (d2 < kStacked) {
                stackedLanes |= 1u << k;
                continue;
            }
            nearPush(dx, dz, d2, minD, share[k], out.cx[k], out.cz[k]);
        }
        nearSide(dx, dz, d2, minD, ownVx - vx[k], ownVz - vz[k], out.sx[k], out.sz[k]);
    }
    (void)live;
    out.adds = (1u << kNearLanes) - 1u;
    return stackedLanes;
#endif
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

// Bit k set for a lane with a NaN radius (an entry that takes the full path).
inline unsigned nearSpecial(const float* r) {
#if defined(__SSE2__)
    const __m128 v = _mm_loadu_ps(r);
    return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpunord_ps(v, v)));
#else
    unsigned m = 0;
    for (int k = 0; k < kNearLanes; ++k)
        if (std::isnan(r[k])) m |= 1u << k;
    return m;
#endif
}

#if !defined(THRONG_NEAR_WIDE)
inline bool nearWideSupported() {
    return false;
}
#else
// The wide runs: nearMembers, nearLanes and nearSpecial over eight entries, each operation the
// four-lane one's (the predicates are those of _mm_cmplt_ps and its kin, unordered alike).
inline bool nearWideSupported() {
    static const bool yes = __builtin_cpu_supports("avx");
    return yes;
}

// One member's own values, spread over the eight lanes once for all of its runs.
struct NearOwnWide {
    __m256 px, pz, vx, vz, ri;
};

[[gnu::target("avx")]] inline NearOwnWide nearOwnWide(float px, float pz, float ownVx, float ownVz,
                                                      float ri) {
    return {_mm256_set1_ps(px), _mm256_set1_ps(pz), _mm256_set1_ps(ownVx), _mm256_set1_ps(ownVz),
            _mm256_set1_ps(ri)};
}

// Eight entries as the reach test saw them: the member's offset from each (dx, dz), its
// square (d2) and the contact distance (minD), the same operations as nearMembers's.
struct NearSeenWide {
    __m256 dx, dz, d2, minD;
};

[[gnu::target("avx")]] inline NearSeenWide nearSeenWide(const float* x, const float* z, const float* r,
                                                        const NearOwnWide& own) {
    const __m256 dx = _mm256_sub_ps(own.px, _mm256_loadu_ps(x));
    const __m256 dz = _mm256_sub_ps(own.pz, _mm256_loadu_ps(z));
    return {dx, dz, _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dz, dz)),
            _mm256_add_ps(own.ri, _mm256_loadu_ps(r))};
}

// nearLanesWide of entries seen already.
[[gnu::target("avx")]] inline unsigned nearLanesWideSeen(const NearSeenWide& e, __m256 look) {
    const __m256 watch = _mm256_add_ps(e.minD, look);
    return static_cast<unsigned>(
        _mm256_movemask_ps(_mm256_cmp_ps(e.d2, _mm256_mul_ps(watch, watch), _CMP_NGE_US)));
}

// nearMembersWide of entries seen already, with each lane's overlap share given.
[[gnu::target("avx")]] inline unsigned nearMembersWideSeen(const NearSeenWide& e, const float* vx,
                                                           const float* vz, __m256 shares,
                                                           const NearOwnWide& own,
                                                           NearTermsOf<kWideLanes>& out, unsigned live) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 minD = e.minD, dx = e.dx, dz = e.dz, d2 = e.d2;
    const __m256 overlap = _mm256_cmp_ps(d2, _mm256_mul_ps(minD, minD), _CMP_LT_OS);
    const __m256 stacked = _mm256_and_ps(overlap, _mm256_cmp_ps(d2, _mm256_set1_ps(kStacked), _CMP_LT_OS));
    const __m256 pushing = _mm256_andnot_ps(stacked, overlap);
    const auto stackedLanes = static_cast<unsigned>(_mm256_movemask_ps(stacked));
    const __m256 d = _mm256_sqrt_ps(d2);
    const auto pushLanes = static_cast<unsigned>(_mm256_movemask_ps(pushing));
    out.adds = 0;
    if ((pushLanes & live) != 0) {
        const __m256 push = _mm256_div_ps(_mm256_mul_ps(_mm256_sub_ps(minD, d), shares), d);
        _mm256_storeu_ps(out.cx, _mm256_and_ps(pushing, _mm256_mul_ps(dx, push)));
        _mm256_storeu_ps(out.cz, _mm256_and_ps(pushing, _mm256_mul_ps(dz, push)));
        out.adds = pushLanes;
    } else {
        _mm256_storeu_ps(out.cx, zero);
        _mm256_storeu_ps(out.cz, zero);
    }
    const __m256 ux = _mm256_sub_ps(own.vx, _mm256_loadu_ps(vx));
    const __m256 uz = _mm256_sub_ps(own.vz, _mm256_loadu_ps(vz));
    const __m256 u2 = _mm256_add_ps(_mm256_mul_ps(ux, ux), _mm256_mul_ps(uz, uz));
    const __m256 closing = _mm256_xor_ps(sign, _mm256_add_ps(_mm256_mul_ps(dx, ux), _mm256_mul_ps(dz, uz)));
    __m256 side =
        _mm256_andnot_ps(stacked, _mm256_and_ps(_mm256_cmp_ps(u2, _mm256_set1_ps(0.25f), _CMP_NLT_US),
                                                _mm256_cmp_ps(closing, zero, _CMP_NLE_US)));
    if ((static_cast<unsigned>(_mm256_movemask_ps(side)) & live) == 0) {
        _mm256_storeu_ps(out.sx, zero);
        _mm256_storeu_ps(out.sz, zero);
        return stackedLanes;
    }
    const __m256 t = _mm256_div_ps(_mm256_mul_ps(_mm256_max_ps(_mm256_sub_ps(d, minD), zero), d), closing);
    side = _mm256_and_ps(side, _mm256_cmp_ps(t, _mm256_set1_ps(kHorizon), _CMP_NGE_US));
    const __m256 tc = _mm256_div_ps(closing, u2);
    const __m256 mx = _mm256_add_ps(dx, _mm256_mul_ps(ux, tc)), mz = _mm256_add_ps(dz, _mm256_mul_ps(uz, tc));
    const __m256 m2 = _mm256_add_ps(_mm256_mul_ps(mx, mx), _mm256_mul_ps(mz, mz));
    const __m256 clear = _mm256_add_ps(minD, _mm256_set1_ps(kSidePad));
    side = _mm256_and_ps(side, _mm256_cmp_ps(m2, _mm256_mul_ps(clear, clear), _CMP_NGE_US));
    if ((static_cast<unsigned>(_mm256_movemask_ps(side)) & live) == 0) {
        _mm256_storeu_ps(out.sx, zero);
        _mm256_storeu_ps(out.sz, zero);
        return stackedLanes;
    }
    const __m256 m = _mm256_sqrt_ps(m2), u = _mm256_sqrt_ps(u2);
    const __m256 lean = _mm256_cmp_ps(m, _mm256_set1_ps(1e-3f), _CMP_GT_OS);
    __m256 ex = _mm256_div_ps(mx, m), ez = _mm256_div_ps(mz, m);
    if (_mm256_movemask_ps(_mm256_andnot_ps(lean, side)) != 0) {
        ex = _mm256_or_ps(_mm256_and_ps(lean, ex), _mm256_andnot_ps(lean, _mm256_div_ps(uz, u)));
        ez = _mm256_or_ps(_mm256_and_ps(lean, ez),
                          _mm256_andnot_ps(lean, _mm256_div_ps(_mm256_xor_ps(sign, ux), u)));
    }
    const __m256 w = _mm256_mul_ps(
        _mm256_mul_ps(
            _mm256_div_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f),
                                                      _mm256_mul_ps(t, _mm256_set1_ps(1.0f / kHorizon))),
                                        _mm256_sub_ps(clear, m)),
                          clear),
            _mm256_set1_ps(kSideShare)),
        u);
    _mm256_storeu_ps(out.sx, _mm256_and_ps(side, _mm256_mul_ps(ex, w)));
    _mm256_storeu_ps(out.sz, _mm256_and_ps(side, _mm256_mul_ps(ez, w)));
    out.adds |= static_cast<unsigned>(_mm256_movemask_ps(side));
    return stackedLanes;
}

[[gnu::target("avx")]] inline unsigned nearMembersWide(const float* x, const float* z, const float* vx,
                                                       const float* vz, const float* r, const float* share,
                                                       float px, float pz, float ownVx, float ownVz, float ri,
                                                       NearTermsOf<kWideLanes>& out,
                                                       unsigned live = (1u << kWideLanes) - 1u) {
    const NearOwnWide own = nearOwnWide(px, pz, ownVx, ownVz, ri);
    return nearMembersWideSeen(nearSeenWide(x, z, r, own), vx, vz, _mm256_loadu_ps(share), own, out, live);
}

[[gnu::target("avx")]] inline unsigned nearLanesWide(const float* x, const float* z, const float* r, float px,
                                                     float pz, float ri, float look) {
    return nearLanesWideSeen(nearSeenWide(x, z, r, nearOwnWide(px, pz, 0.0f, 0.0f, ri)),
                             _mm256_set1_ps(look));
}

// The overlap shares of eight entries whose `movable` classes are move[0..7]: lane k is
// byClass's lane move[k] (classes 0, 1 and 2; byClass holds them as 0, 1, 2, 2 in each half).
[[gnu::target("avx")]] inline __m256 nearSharesWide(const unsigned char* move, __m256 byClass) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(move));
    const __m128i lo = _mm_cvtepu8_epi32(bytes), hi = _mm_cvtepu8_epi32(_mm_srli_si128(bytes, 4));
    return _mm256_permutevar_ps(byClass, _mm256_insertf128_si256(_mm256_castsi128_si256(lo), hi, 1));
}

// The member's shares by its neighbour's class, laid out for nearSharesWide, for each of the
// member's own classes (0, 1 and 2): read from a table rather than worked out per member.
struct NearShareTable {
    alignas(32) float byClass[3][kWideLanes];
};
constexpr NearShareTable nearShareTable() {
    NearShareTable t{};
    for (unsigned char mi = 0; mi < 3; ++mi)
        for (int k = 0; k < kWideLanes; ++k)
            t.byClass[mi][k] = nearShare(mi, static_cast<unsigned char>(std::min(k % 4, 2)));
    return t;
}
inline constexpr NearShareTable kNearShares = nearShareTable();

[[gnu::target("avx")]] inline __m256 nearShareClasses(unsigned char mi) {
    return _mm256_load_ps(kNearShares.byClass[mi]);
}

[[gnu::target("avx")]] inline unsigned nearSpecialWide(const float* r) {
    const __m256 v = _mm256_loadu_ps(r);
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(v, v, _CMP_UNORD_Q)));
}

// The same of entries seen already: a NaN radius gives a NaN contact distance, and only it
// (the member's own radius is a number).
[[gnu::target("avx")]] inline unsigned nearSpecialWideSeen(const NearSeenWide& e) {
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(e.minD, e.minD, _CMP_UNORD_Q)));
}
#endif

} // namespace throng
