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

// Eight entries' terms as the lanes of one width give them: four lanes twice or eight at
// once; bits of `stacked` and `adds` by entry.
struct LaneTerms {
    NearTermsOf<kWideLanes> t;
    unsigned stacked = 0, adds = 0;
};

template <int W, class Terms, class Call>
void collect(LaneTerms& got, const Call& call) {
    for (int o = 0; o < kWideLanes; o += W) {
        Terms part;
        got.stacked |= call(o, part) << o;
        got.adds |= part.adds << o;
        for (int k = 0; k < W; ++k) {
            got.t.cx[o + k] = part.cx[k];
            got.t.cz[o + k] = part.cz[k];
            got.t.sx[o + k] = part.sx[k];
            got.t.sz[o + k] = part.sz[k];
        }
    }
}

LaneTerms termsOf(int width, const float* x, const float* z, const float* qvx, const float* qvz,
                  const float* r, const float* share, float px, float pz, float vx, float vz, float ri) {
    LaneTerms got;
#if defined(THRONG_NEAR_WIDE)
    if (width == kWideLanes) {
        collect<kWideLanes, NearTermsOf<kWideLanes>>(got, [&](int o, NearTermsOf<kWideLanes>& out) {
            return nearMembersWide(x + o, z + o, qvx + o, qvz + o, r + o, share + o, px, pz, vx, vz, ri, out);
        });
        return got;
    }
#endif
    collect<kNearLanes, NearTerms>(got, [&](int o, NearTerms& out) {
        return nearMembers(x + o, z + o, qvx + o, qvz + o, r + o, share + o, px, pz, vx, vz, ri, out);
    });
    return got;
}

// Every width the processor runs: four lanes always, eight where it has them.
std::vector<int> memberWidths() {
    std::vector<int> w{kNearLanes};
    if (nearWideSupported()) w.push_back(kWideLanes);
    return w;
}

TEST(NavNearFilter, FourMembersAtOnceGiveTheOnePairTerms) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-20.0f, 20.0f), near(-2.5f, 2.5f), speed(-4.0f, 4.0f),
        radius(0.0f, 1.0f);
    const float shares[] = {nearShare(1, 0), nearShare(1, 1), nearShare(2, 1), nearShare(1, 2)};
    int pushed = 0, turned = 0, stacks = 0;
    const std::vector<int> widthsHere = memberWidths();
    for (int run = 0; run < 20000; ++run) {
        const float px = pos(rng), pz = pos(rng), ri = radius(rng), vx = speed(rng), vz = speed(rng);
        constexpr int n = kWideLanes;
        float x[n], z[n], qvx[n], qvz[n], r[n], share[n];
        for (int k = 0; k < n; ++k) {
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
        for (const int width : widthsHere) {
            const LaneTerms got = termsOf(width, x, z, qvx, qvz, r, share, px, pz, vx, vz, ri);
            for (int k = 0; k < n; ++k) {
                if (!nearOne(x[k], z[k], r[k], px, pz, ri, kLook)) continue; // never used
                const float minD = ri + r[k];
                const float dx = px - x[k], dz = pz - z[k];
                const float d2 = dx * dx + dz * dz;
                float cx = 0.0f, cz = 0.0f, sx = 0.0f, sz = 0.0f;
                if (d2 < minD * minD) {
                    if (d2 < kStacked) {
                        EXPECT_TRUE(got.stacked >> k & 1u) << run << " width " << width << " lane " << k;
                        stacks += width == kNearLanes;
                        continue;
                    }
                    nearPush(dx, dz, d2, minD, share[k], cx, cz);
                    pushed += width == kNearLanes;
                }
                EXPECT_FALSE(got.stacked >> k & 1u) << run << " width " << width << " lane " << k;
                nearSide(dx, dz, d2, minD, vx - qvx[k], vz - qvz[k], sx, sz);
                turned += width == kNearLanes && sx != 0.0f;
                EXPECT_TRUE(sameBits(got.t.cx[k], cx) && sameBits(got.t.cz[k], cz))
                    << run << " width " << width << " lane " << k;
                EXPECT_TRUE(sameBits(got.t.sx[k], sx) && sameBits(got.t.sz[k], sz))
                    << run << " width " << width << " lane " << k;
                // A lane left out of `adds` holds +0 terms, which the sums may pass by.
                if (!(got.adds >> k & 1u)) {
                    EXPECT_TRUE(sameBits(got.t.cx[k], 0.0f) && sameBits(got.t.cz[k], 0.0f) &&
                                sameBits(got.t.sx[k], 0.0f) && sameBits(got.t.sz[k], 0.0f))
                        << run << " width " << width << " lane " << k;
                }
            }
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
