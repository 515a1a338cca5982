#pragma once
// Stored settings are outside input: a hand-edited or damaged file can hold any 32-bit value.
// Every stored or derived integer that grows goes through these. A result past the range of a
// 32-bit int stays at the nearest limit (2147483647 or -2147483648) instead of wrapping round,
// so a value once stored is always a value the store can read back, and a count at the top
// stays at the top.
#include <algorithm>
#include <climits>
#include <cstdint>

namespace throng {

constexpr int saturated(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}
constexpr int saturatingAdd(int a, int b) {
    return saturated(std::int64_t{a} + b);
}
constexpr int saturatingSub(int a, int b) {
    return saturated(std::int64_t{a} - b);
}
constexpr int saturatingMul(int a, int b) {
    return saturated(std::int64_t{a} * b);
}

} // namespace throng
