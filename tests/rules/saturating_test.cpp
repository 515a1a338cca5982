/*
 * Runs one table of cases through saturating add, subtract and multiply, checking that a result
 * that fits is exact and one that does not becomes INT_MIN or INT_MAX.
 */
#include <gtest/gtest.h>

#include <climits>

#include "rules/saturating.h"

using namespace throng;

namespace {

TEST(Saturating, ResultsPastTheIntRangeStayAtTheNearestLimit) {
    enum class Op { Add, Sub, Mul };
    struct Case {
        Op op;
        int a, b, expected;
    };
    // Cases sit on both sides of each limit: ((1 << 30) - 1) * 2 still fits as INT_MAX - 1, while
    // 0 - INT_MIN is one past INT_MAX and clamps.
    const Case cases[] = {
        {Op::Add, 1, 2, 3},
        {Op::Add, INT_MAX - 1, 1, INT_MAX},
        {Op::Add, INT_MAX, 1, INT_MAX},
        {Op::Add, INT_MAX, INT_MAX, INT_MAX},
        {Op::Add, INT_MIN, -1, INT_MIN},
        {Op::Add, INT_MIN, INT_MAX, -1},
        {Op::Sub, 5, 7, -2},
        {Op::Sub, INT_MIN, 1, INT_MIN},
        {Op::Sub, 0, INT_MIN, INT_MAX},
        {Op::Sub, INT_MAX, -1, INT_MAX},
        {Op::Sub, -1, INT_MAX, INT_MIN},
        {Op::Mul, 40, 2, 80},
        {Op::Mul, 1 << 30, 2, INT_MAX},
        {Op::Mul, (1 << 30) - 1, 2, INT_MAX - 1},
        {Op::Mul, INT_MAX, 2, INT_MAX},
        {Op::Mul, INT_MIN, 2, INT_MIN},
        {Op::Mul, INT_MIN, -1, INT_MAX},
        {Op::Mul, -(1 << 30), 2, INT_MIN},
    };
    for (const Case& c : cases) {
        const int got = c.op == Op::Add   ? saturatingAdd(c.a, c.b)
                        : c.op == Op::Sub ? saturatingSub(c.a, c.b)
                                          : saturatingMul(c.a, c.b);
        // The message prints the operation as its enum number: 0 add, 1 subtract, 2 multiply.
        EXPECT_EQ(got, c.expected) << static_cast<int>(c.op) << " " << c.a << " " << c.b;
    }
}

} // namespace
