#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "houses/capture_component.h"

using namespace throng;

namespace {

// The bar shows a progress accumulator at the nearest integer, a value exactly halfway going to
// the even neighbour; what no integer can hold saturates instead of overflowing.
TEST(ProgressValue, RoundsHalfwayToEvenAndSaturates) {
    struct Case {
        float accumulator;
        int shown;
    };
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const Case cases[] = {
        {0.0f, 0},          {0.2f, 0},      {0.5f, 0},
        {0.6f, 1},          {1.5f, 2},      {2.5f, 2},
        {98.5f, 98},        {99.49f, 99},   {99.5f, 100},
        {100.5f, 100},      {-0.5f, 0},     {-1.5f, -2},
        {1e20f, kMax},      {-1e20f, kMin}, {std::numeric_limits<float>::infinity(), kMax},
        {std::nanf(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(progressValue(c.accumulator), c.shown) << c.accumulator;
}

} // namespace
