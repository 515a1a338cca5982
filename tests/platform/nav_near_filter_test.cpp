// The steering's four-lane reach test passes exactly the entries the one-entry test passes, so
// the members it lets through (and their order) are the same and every sum stays bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "platform/nav/nav_near_filter.h"

using namespace throng;

namespace {

void expectSameAsOneByOne(const float* x, const float* z, const float* r, float px, float pz, float ri,
                          float look) {
    const unsigned lanes = nearLanes(x, z, r, px, pz, ri, look);
    for (int k = 0; k < kNearLanes; ++k)
        EXPECT_EQ((lanes >> k) & 1u, nearOne(x[k], z[k], r[k], px, pz, ri, look) ? 1u : 0u)
            << "lane " << k << ": x " << x[k] << " z " << z[k] << " r " << r[k] << " from " << px << ", "
            << pz << " ri " << ri;
}

TEST(NavNearFilter, LanesAgreeWithTheOneEntryTestOnRandomRuns) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-40.0f, 40.0f), near(-3.0f, 3.0f), radius(0.0f, 1.5f);
    for (int run = 0; run < 20000; ++run) {
        const float px = pos(rng), pz = pos(rng), ri = radius(rng);
        float x[kNearLanes], z[kNearLanes], r[kNearLanes];
        for (int k = 0; k < kNearLanes; ++k) {
            // Mostly neighbours around the reach's rim, where rounding decides.
            x[k] = px + near(rng);
            z[k] = pz + near(rng);
            r[k] = radius(rng);
        }
        expectSameAsOneByOne(x, z, r, px, pz, ri, 1.0f);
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
    static_assert(count % kNearLanes == 0);
    for (int start = 0; start < count; start += kNearLanes) {
        float x[kNearLanes], z[kNearLanes], r[kNearLanes];
        for (int k = 0; k < kNearLanes; ++k) {
            x[k] = cases[start + k][0];
            z[k] = cases[start + k][1];
            r[k] = cases[start + k][2];
        }
        expectSameAsOneByOne(x, z, r, 0.0f, 0.0f, 0.5f, 1.0f);
        expectSameAsOneByOne(x, z, r, 0.0f, 0.0f, 0.0f, 1.0f);
    }
    // The rim case passes on neither side of it, a NaN radius always passes.
    const float x[kNearLanes] = {3.0f, 1e6f, 0.0f, 2.9f}, z[kNearLanes] = {4.0f, 1e6f, 0.0f, 4.0f},
                r[kNearLanes] = {3.5f, nan, 0.0f, 3.5f};
    EXPECT_EQ(nearLanes(x, z, r, 0.0f, 0.0f, 0.5f, 1.0f), 0b1110u);
}

} // namespace
