#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "platform/core/math.h"

namespace throng {
namespace {

// flatLength stands in for std::hypot on every member's step, so a match only stays the same if
// the two agree to the bit, edge cases included.
void expectSameBits(float x, float z) {
    const float want = std::hypot(x, z);
    const float got = flatLength(x, z);
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << x << ", " << z;
    } else {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(want), std::bit_cast<std::uint32_t>(got)) << x << ", " << z;
    }
}

TEST(FlatLengthTest, GivesTheLibrarysHypotToTheBit) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float big = std::numeric_limits<float>::max();
    constexpr float tiny = std::numeric_limits<float>::denorm_min();
    const float cases[][2] = {
        {0.0f, 0.0f}, {-0.0f, 0.0f}, {-0.0f, -0.0f}, {3.0f, 4.0f},   {-3.0f, 4.0f},
        {big, big},   {big, 1.0f},   {tiny, tiny},   {tiny, 1e-30f}, {1e-20f, 1e20f},
        {inf, 1.0f},  {1.0f, -inf},  {inf, nan},     {nan, -inf},    {nan, 1.0f},
        {1.0f, nan},  {nan, nan},    {1.0f, 1.0f},   {0.1f, 0.2f},   {16777217.0f, 1.0f},
    };
    for (const auto& c : cases) expectSameBits(c[0], c[1]);

    // Members' offsets are mostly a few centimetres to tens of metres; close exponents are where
    // a careless sum would round differently.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> near(-50.0f, 50.0f);
    std::uniform_int_distribution<std::uint32_t> bits(0, 0x7f7fffffu);
    for (int i = 0; i < 200000; ++i) {
        expectSameBits(near(rng), near(rng));
        const float a = std::bit_cast<float>(bits(rng));
        const float b = std::bit_cast<float>(bits(rng) | (i & 1 ? 0x80000000u : 0u));
        expectSameBits(a, b);
        if (::testing::Test::HasFailure()) break;
    }
}

} // namespace
} // namespace throng
