#include <gtest/gtest.h>

#include <array>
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

// The house upgrade: its rate by level, how the rate's members spread over a house's batches,
// and what the button says. Stored levels below 1 read as 1; far beyond any price still sane.
TEST(HouseLevelBonus, GrowsSlowerThanTheLevelAndSpreadsEvenlyOverTheBatches) {
    struct Case {
        int level;
        HouseBonusRate rate;
        std::array<int, 8> extra; // in batches 1 to 8
        const char* text;
    };
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const Case cases[] = {
        {kMin, {0, 1}, {0, 0, 0, 0, 0, 0, 0, 0}, "+0 per batch"},
        {0, {0, 1}, {0, 0, 0, 0, 0, 0, 0, 0}, "+0 per batch"},
        {1, {0, 1}, {0, 0, 0, 0, 0, 0, 0, 0}, "+0 per batch"},
        {2, {1, 4}, {0, 0, 0, 1, 0, 0, 0, 1}, "+1 every 4th batch"},
        {3, {2, 5}, {0, 0, 1, 0, 1, 0, 0, 1}, "+2 every 5 batches"},
        {4, {1, 2}, {0, 1, 0, 1, 0, 1, 0, 1}, "+1 every 2nd batch"},
        {5, {4, 7}, {0, 1, 0, 1, 0, 1, 1, 0}, "+4 every 7 batches"},
        {11, {10, 13}, {0, 1, 1, 1, 0, 1, 1, 1}, "+10 every 13 batches"},
        {kMax, {333, 334}, {0, 1, 1, 1, 1, 1, 1, 1}, "+333 every 334 batches"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(houseLevelRate(c.level), c.rate);
        for (int batch = 1; batch <= 8; ++batch)
            EXPECT_EQ(houseLevelBonus(c.level, batch), c.extra[batch - 1]) << "batch " << batch;
        EXPECT_EQ(houseBonusText(c.level), c.text);
        // Over one whole cycle of the rate, exactly its members; never a batch before the first.
        int cycle = 0;
        for (int batch = 1; batch <= c.rate.batches; ++batch) cycle += houseLevelBonus(c.level, batch);
        EXPECT_EQ(cycle, c.rate.members);
        EXPECT_EQ(houseLevelBonus(c.level, 0), 0);
        EXPECT_EQ(houseLevelBonus(c.level, -3), 0);
        EXPECT_LE(houseLevelBonus(c.level, kMax), 1);
    }
}

} // namespace
