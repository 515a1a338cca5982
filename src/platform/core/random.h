#pragma once
#include <cstdint>

namespace throng {

// The game's one seeded random source. Its own generator and draws (not the standard
// library's distributions) so that a seed gives the same match on every platform.
class Random {
public:
    explicit Random(std::uint64_t seed = 20261222) { reseed(seed); }
    void reseed(std::uint64_t seed);
    std::uint64_t seed() const { return seed_; }

    // Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive].
    float range(float minInclusive, float maxInclusive);
    // Uniform float in [0, 1].
    float value();
    std::uint64_t next();

private:
    std::uint64_t seed_ = 0;
    std::uint64_t s_[4] = {};
};

} // namespace throng
