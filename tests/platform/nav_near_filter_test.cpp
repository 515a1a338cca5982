// The steering's four- and eight-lane neighbour arithmetic gives exactly what the one-pair code gives: the
// reach test passes the same entries, and the pushes and turns aside are the same to the bit
// (+0 where the pair adds nothing), so every member's sums stay as they were.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/nav/nav_near_filter.h"

using namespace throng;

namespace {

// The lanes' test of a run of kWideLanes entries, four at a time, or eight at once where the
// processor has them.
unsigned lanesOf(const float* x, const float* z, const float* r, float px, float pz, float ri, float look,
                 bool wide) {
#if defined(THRONG_NEAR_WIDE)
    if (wide) return nearLanesWide(x, z, r, px, pz, ri, look);
#endif
    (void)wide;
    return nearLanes(x, z, r, px, pz, ri, look) | nearLanes(x + 4, z + 4, r + 4, px, pz, ri, look) << 4;
}

#if defined(THRONG_NEAR_WIDE)
[[gnu::target("avx")]] void wideSharesOf(const unsigned char* move, unsigned char mi, float* out) {
    _mm256_storeu_ps(out, nearSharesWide(move, nearShareClasses(mi)));
}
#endif

// Both widths that run here: four lanes, and eight when the processor has them.
std::vector<bool> widths() {
    return nearWideSupported() ? std::vector<bool>{false, true} : std::vector<bool>{false};
}

void expectSameAsOneByOne(const float* x, const float* z, const float* r, float px, float pz, float ri,
                          float look, bool wide) {
    const unsigned lanes = lanesOf(x, z, r, px, pz, ri, look, wide);
    for (int k = 0; k < kWideLanes; ++k)
        EXPECT_EQ((lanes >> k) & 1u, nearOne(x[k], z[k], r[k], px, pz, ri, look) ? 1u : 0u)
            << "lane " << k << ": x " << x[k] << " z " << z[k] << " r " << r[k] << " from " << px << ", "
            << pz << " ri " << ri;
}

TEST(NavNearFilter, LanesAgreeWithTheOneEntryTestOnRandomRuns) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-40.0f, 40.0f), near(-3.0f, 3.0f), radius(0.0f, 1.5f);
    for (int run = 0; run < 20000; ++run) {
        const float px = pos(rng), pz = pos(rng), ri = radius(rng);
        float x[kWideLanes], z[kWideLanes], r[kWideLanes];
        for (int k = 0; k < kWideLanes; ++k) {
            // Mostly neighbours around the reach's rim, where rounding decides.
            x[k] = px + near(rng);
            z[k] = pz + near(rng);
            r[k] = radius(rng);
        }
        for (bool wide : widths()) expectSameAsOneByOne(x, z, r, px, pz, ri, 1.0f, wide);
    }
}

TEST(NavNearFilter, RimsAndOddValuesAgree) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // On the rim exactly (3-4-5: d2 == watch * watch), just inside and outside it, stacked on
    // the member, and values that never compare: NaN radii (always passed), NaN and far
    // positions.
    const float cases[][3] = {
        {3.0f, 4.0f, 3.5f},   {3.0f, 4.0f, 3.4999998f}, {3.0f, 4.0f, 3.5000002f}, {0.0f, 0.0f, 0.0f},
        {-0.0f, 0.0f, 0.0f},  {5.0f, 0.0f, 3.5f},       {0.0f, -5.0f, 3.5f},      {1.0f, 1.0f, nan},
        {1e6f, 1e6f, nan},    {nan, 0.0f, 0.5f},        {0.0f, nan, 0.5f},        {inf, 0.0f, 0.5f},
        {1e20f, 1e20f, 0.5f}, {1e-30f, 1e-30f, 0.0f},   {2.0f, 2.0f, inf},        {-inf, 0.0f, inf},
    };
    constexpr int count = sizeof cases / sizeof cases[0];
    static_assert(count % kWideLanes == 0);
    for (int start = 0; start < count; start += kWideLanes) {
        float x[kWideLanes], z[kWideLanes], r[kWideLanes];
        for (int k = 0; k < kWideLanes; ++k) {
            x[k] = cases[start + k][0];
            z[k] = cases[start + k][1];
            r[k] = cases[start + k][2];
        }
        for (bool wide : widths()) {
            expectSameAsOneByOne(x, z, r, 0.0f, 0.0f, 0.5f, 1.0f, wide);
            expectSameAsOneByOne(x, z, r, 0.0f, 0.0f, 0.0f, 1.0f, wide);
        }
    }
    // The rim case passes on neither side of it, a NaN radius always passes.
    const float x[kNearLanes] = {3.0f, 1e6f, 0.0f, 2.9f}, z[kNearLanes] = {4.0f, 1e6f, 0.0f, 4.0f},
                r[kNearLanes] = {3.5f, nan, 0.0f, 3.5f};
    EXPECT_EQ(nearLanes(x, z, r, 0.0f, 0.0f, 0.5f, 1.0f), 0b1110u);
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(NavNearFilter, FourMembersAtOnceGiveTheOnePairTerms) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-20.0f, 20.0f), near(-2.5f, 2.5f), speed(-4.0f, 4.0f),
        radius(0.0f, 1.0f);
    const float shares[] = {nearShare(1, 0), nearShare(1, 1), nearShare(2, 1), nearShare(1, 2)};
    int pushed = 0, turned = 0, stacks = 0;
    for (int run = 0; run < 20000; ++run) {
        const float px = pos(rng), pz = pos(rng), ri = radius(rng), vx = speed(rng), vz = speed(rng);
        float x[kWideLanes], z[kWideLanes], qvx[kWideLanes], qvz[kWideLanes], r[kWideLanes],
            share[kWideLanes];
        for (int k = 0; k < kWideLanes; ++k) {
            const int kind = static_cast<int>(rng() % 8);
            // Now and then a neighbour on our spot, or a hair off it, or moving with us, or
            // standing dead ahead of us (no side to lean to), beside others that lean.
            x[k] = kind == 0 ? px : kind == 1 ? px + 5e-5f : kind == 3 ? px + vx * 0.3f : px + near(rng);
            z[k] = kind == 0 ? pz : kind == 3 ? pz + vz * 0.3f : pz + near(rng) * (kind == 1 ? 0.0f : 1.0f);
            qvx[k] = kind == 2 ? vx : kind == 3 ? 0.0f : speed(rng);
            qvz[k] = kind == 2 ? vz : kind == 3 ? 0.0f : speed(rng);
            r[k] = radius(rng);
            share[k] = shares[rng() % 4];
        }
        // Four lanes twice, and eight at once where the processor has them.
        NearTermsOf<kWideLanes> lanes;
        NearTerms half[2];
        unsigned stacked = 0;
        for (int h = 0; h < 2; ++h) {
            const int o = h * kNearLanes;
            stacked |=
                nearMembers(x + o, z + o, qvx + o, qvz + o, r + o, share + o, px, pz, vx, vz, ri, half[h])
                << o;
            for (int k = 0; k < kNearLanes; ++k) {
                lanes.cx[o + k] = half[h].cx[k];
                lanes.cz[o + k] = half[h].cz[k];
                lanes.sx[o + k] = half[h].sx[k];
                lanes.sz[o + k] = half[h].sz[k];
            }
        }
#if defined(THRONG_NEAR_WIDE)
        NearTermsOf<kWideLanes> wide;
        const unsigned wideStacked = nearWideSupported()
                                         ? nearMembersWide(x, z, qvx, qvz, r, share, px, pz, vx, vz, ri, wide)
                                         : stacked;
        if (!nearWideSupported()) wide = lanes;
#else
        const NearTermsOf<kWideLanes>& wide = lanes;
        const unsigned wideStacked = stacked;
#endif
        for (int k = 0; k < kWideLanes; ++k) {
            if (!nearOne(x[k], z[k], r[k], px, pz, ri, kLook)) continue; // never used
            const float minD = ri + r[k];
            const float dx = px - x[k], dz = pz - z[k];
            const float d2 = dx * dx + dz * dz;
            float cx = 0.0f, cz = 0.0f, sx = 0.0f, sz = 0.0f;
            if (d2 < minD * minD) {
                if (d2 < kStacked) {
                    EXPECT_TRUE(stacked >> k & 1u) << run << " lane " << k;
                    EXPECT_TRUE(wideStacked >> k & 1u) << run << " lane " << k;
                    ++stacks;
                    continue;
                }
                nearPush(dx, dz, d2, minD, share[k], cx, cz);
                ++pushed;
            }
            EXPECT_FALSE(stacked >> k & 1u) << run << " lane " << k;
            EXPECT_FALSE(wideStacked >> k & 1u) << run << " lane " << k;
            nearSide(dx, dz, d2, minD, vx - qvx[k], vz - qvz[k], sx, sz);
            turned += sx != 0.0f;
            EXPECT_TRUE(sameBits(lanes.cx[k], cx) && sameBits(lanes.cz[k], cz)) << run << " lane " << k;
            EXPECT_TRUE(sameBits(lanes.sx[k], sx) && sameBits(lanes.sz[k], sz)) << run << " lane " << k;
            EXPECT_TRUE(sameBits(wide.cx[k], cx) && sameBits(wide.cz[k], cz)) << run << " lane " << k;
            EXPECT_TRUE(sameBits(wide.sx[k], sx) && sameBits(wide.sz[k], sz)) << run << " lane " << k;
        }
    }
    // Every branch of the pair code was met many times.
    EXPECT_GT(pushed, 1000);
    EXPECT_GT(turned, 1000);
    EXPECT_GT(stacks, 100);
}

TEST(NavNearFilter, OnlyNaNRadiiAreSpecial) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float r[kNearLanes] = {0.45f, nan, inf, -nan};
    EXPECT_EQ(nearSpecial(r), 0b1010u);
#if defined(THRONG_NEAR_WIDE)
    const float wideR[kWideLanes] = {nan, 0.45f, nan, inf, -nan, 0.0f, -1.0f, 2.0f};
    if (nearWideSupported()) {
        EXPECT_EQ(nearSpecialWide(wideR), 0b10101u);
    }
#endif
}

// The eight lanes' overlap shares, picked by each neighbour's class, are nearShare's for every
// pair of classes in every lane.
TEST(NavNearFilter, WideSharesPickEachLanesClass) {
#if defined(THRONG_NEAR_WIDE)
    if (!nearWideSupported()) {
        GTEST_SKIP() << "no eight-lane registers here";
    }
    const unsigned char runs[][kWideLanes] = {{0, 1, 2, 0, 1, 2, 0, 1},
                                              {2, 2, 1, 1, 0, 0, 2, 1},
                                              {1, 0, 0, 2, 2, 1, 1, 0},
                                              {2, 2, 2, 2, 2, 2, 2, 2}};
    for (unsigned char mi = 0; mi < 3; ++mi)
        for (const auto& move : runs) {
            float got[kWideLanes];
            wideSharesOf(move, mi, got);
            for (int k = 0; k < kWideLanes; ++k) {
                EXPECT_TRUE(sameBits(got[k], nearShare(mi, move[k])))
                    << "member class " << int(mi) << " lane " << k << " class " << int(move[k]);
            }
        }
#else
    GTEST_SKIP() << "no eight-lane path in this build";
#endif
}

} // namespace
