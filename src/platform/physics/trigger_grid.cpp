#include "platform/physics/trigger_grid.h"

#include <algorithm>
#include <cmath>

namespace throng {

namespace {
// Beyond this many cells a collider is tested against everything instead.
constexpr std::int64_t kMaxGridCells = 256;
// Keeps cell coordinates well inside 32 bits for far-off or absurd positions.
constexpr float kMaxCellCoord = 1.0e9f;

std::int32_t cellCoord(float v, float inv) {
    return static_cast<std::int32_t>(std::floor(std::clamp(v * inv, -kMaxCellCoord, kMaxCellCoord)));
}

std::uint64_t cellKey(std::int32_t x, std::int32_t z) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(z);
}

bool mayPair(const ColliderProxy& a, const ColliderProxy& b, const std::uint32_t* masks) {
    if (!a.trigger && !b.trigger) return false;
    if (a.objectId == b.objectId) return false;
    if (a.layer >= 0 && a.layer < 32 && b.layer >= 0 && b.layer < 32)
        if (!(masks[a.layer] & (1u << b.layer))) return false;
    return true;
}
} // namespace

std::uint32_t TriggerGrid::bucketOf(std::uint64_t cell) const {
    return static_cast<std::uint32_t>((cell * 0x9E3779B97F4A7C15ull) >> (64 - bucketBits_));
}

void TriggerGrid::build(const std::vector<ColliderProxy>& proxies) {
    const float inv = 1.0f / cellSize_;
    cells_.resize(proxies.size());
    large_.clear();
    entries_.clear();
    for (std::uint32_t i = 0; i < proxies.size(); ++i) {
        const ColliderProxy& p = proxies[i];
        Cells& c = cells_[i];
        c = {cellCoord(p.min.x, inv), cellCoord(p.min.z, inv), cellCoord(p.max.x, inv),
             cellCoord(p.max.z, inv), true};
        const std::int64_t count =
            (static_cast<std::int64_t>(c.x1) - c.x0 + 1) * (static_cast<std::int64_t>(c.z1) - c.z0 + 1);
        if (count > kMaxGridCells) {
            c.inGrid = false;
            large_.push_back(i);
            continue;
        }
        for (std::int32_t x = c.x0; x <= c.x1; ++x)
            for (std::int32_t z = c.z0; z <= c.z1; ++z) entries_.push_back({cellKey(x, z), i});
    }

    // Counting sort of the entries into hash buckets, about two buckets per entry.
    bucketBits_ = 4;
    while ((std::size_t{1} << bucketBits_) < entries_.size() * 2 && bucketBits_ < 30) ++bucketBits_;
    const std::size_t bucketCount = std::size_t{1} << bucketBits_;
    buckets_.assign(bucketCount + 1, 0);
    for (const Entry& e : entries_) ++buckets_[bucketOf(e.cell) + 1];
    for (std::size_t b = 1; b <= bucketCount; ++b) buckets_[b] += buckets_[b - 1];
    sorted_.resize(entries_.size());
    // Filling from the back keeps each bucket's entries in ascending proxy order.
    for (std::size_t k = entries_.size(); k-- > 0;) {
        const Entry& e = entries_[k];
        sorted_[--buckets_[bucketOf(e.cell) + 1]] = e;
    }
    // buckets_[b + 1] now holds the start of bucket b; shift so bucket b spans [b], [b + 1].
    for (std::size_t b = 0; b < bucketCount; ++b) buckets_[b] = buckets_[b + 1];
    buckets_[bucketCount] = static_cast<std::uint32_t>(entries_.size());
}

void TriggerGrid::findPairs(const std::vector<ColliderProxy>& proxies, const std::uint32_t* layerMasks,
                            std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) {
    out.clear();
    if (!(cellSize_ > 0.0f) || !std::isfinite(cellSize_)) cellSize_ = 1.0f;
    build(proxies);
    const auto n = static_cast<std::uint32_t>(proxies.size());

    for (std::uint32_t i = 0; i < n; ++i) {
        const ColliderProxy& a = proxies[i];
        const Cells& ca = cells_[i];
        partners_.clear();
        auto consider = [&](std::uint32_t j) {
            const ColliderProxy& b = proxies[j];
            if (mayPair(a, b, layerMasks) && boundsOverlap(a, b) && shapesOverlap(a, b))
                partners_.push_back(j);
        };
        if (!ca.inGrid) {
            for (std::uint32_t j = i + 1; j < n; ++j) consider(j);
        } else {
            for (std::int32_t x = ca.x0; x <= ca.x1; ++x) {
                for (std::int32_t z = ca.z0; z <= ca.z1; ++z) {
                    const std::uint64_t key = cellKey(x, z);
                    const std::uint32_t b = bucketOf(key);
                    for (std::uint32_t k = buckets_[b]; k < buckets_[b + 1]; ++k) {
                        const Entry& e = sorted_[k];
                        if (e.proxy <= i || e.cell != key) continue;
                        // Report the pair only from the first cell both cover.
                        const Cells& cb = cells_[e.proxy];
                        if (x != std::max(ca.x0, cb.x0) || z != std::max(ca.z0, cb.z0)) continue;
                        consider(e.proxy);
                    }
                }
            }
            for (std::uint32_t j : large_)
                if (j > i) consider(j);
            std::sort(partners_.begin(), partners_.end());
        }
        for (std::uint32_t j : partners_) out.emplace_back(i, j);
    }
}

} // namespace throng
