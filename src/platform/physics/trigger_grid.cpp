#include "platform/physics/trigger_grid.h"

#include <algorithm>
#include <cmath>

#include "platform/core/worker_pool.h"

namespace throng {

namespace {
// Keeps cell coordinates well inside 32 bits for far-off or absurd positions.
constexpr float kMaxCellCoord = 1.0e9f;
constexpr std::uint32_t kNone = ~0u;
constexpr std::uint32_t kParallelFrom = 1024; // fewer colliders are searched on the calling thread

bool mayPair(const ColliderProxy& a, const ColliderProxy& b, const std::uint32_t* masks) {
    if (!a.trigger && !b.trigger) return false;
    if (a.objectId == b.objectId) return false;
    if (a.layer >= 0 && a.layer < 32 && b.layer >= 0 && b.layer < 32)
        if (!(masks[a.layer] & (1u << b.layer))) return false;
    return true;
}

bool interact(const ColliderProxy& a, const ColliderProxy& b, const std::uint32_t* masks) {
    return boundsOverlap(a, b) && mayPair(a, b, masks) && shapesOverlap(a, b);
}
} // namespace

std::int32_t TriggerGrid::cellOf(float v) const {
    const float c = std::clamp(v * inv_, -kMaxCellCoord, kMaxCellCoord);
    const auto t = static_cast<std::int32_t>(c);
    return t - (c < static_cast<float>(t)); // floor
}

// Row-major over a window of the plane that wraps around: neighbouring cells of a row are
// neighbouring buckets. Distant cells may share a bucket; entries keep their cell to tell apart.
std::uint32_t TriggerGrid::bucketOf(std::int32_t cx, std::int32_t cz) const {
    const std::uint32_t mask = (1u << bucketBits_) - 1;
    return ((static_cast<std::uint32_t>(cz) << rowBits_) + static_cast<std::uint32_t>(cx)) & mask;
}

TriggerGrid::Range TriggerGrid::queryRange(const ColliderProxy& p) const {
    return {cellOf(p.min.x - reach_), cellOf(p.min.z - reach_), cellOf(p.max.x + reach_),
            cellOf(p.max.z + reach_)};
}

std::int64_t TriggerGrid::cellCount(const Range& r) const {
    return (static_cast<std::int64_t>(r.x1) - r.x0 + 1) * (static_cast<std::int64_t>(r.z1) - r.z0 + 1);
}

template <class Visit>
void TriggerGrid::forEachIn(const Range& r, Visit&& visit) const {
    for (std::int32_t z = r.z0; z <= r.z1; ++z) {
        for (std::int32_t x = r.x0; x <= r.x1; ++x) {
            const std::uint32_t b = bucketOf(x, z);
            for (std::uint32_t k = buckets_[b], end = buckets_[b + 1]; k < end; ++k)
                if (sorted_[k].cx == x && sorted_[k].cz == z) visit(k);
        }
    }
}

void TriggerGrid::scan(std::uint32_t self, std::uint32_t from, std::uint32_t to,
                       const std::uint32_t* layerMasks, Pairs& found) const {
    const Bounds& a = bounds_[self];
    for (std::uint32_t k = from; k < to; ++k) {
        const Bounds& e = bounds_[k];
        // Far cells sharing a bucket fail here too.
        if (e.x0 >= a.x1 || a.x0 >= e.x1 || e.z0 >= a.z1 || a.z0 >= e.z1) continue;
        if (!interact(sorted_[self].proxy, sorted_[k].proxy, layerMasks)) continue;
        found.emplace_back(std::min(a.index, e.index), std::max(a.index, e.index));
    }
}

void TriggerGrid::build(const std::vector<ColliderProxy>& proxies) {
    // A little slack so that a member exactly half a cell wide stays in the grid despite rounding,
    // and cells a little wider still, so that partners stay strictly within one cell.
    const float maxHalf = cellSize_ * 0.5f * 1.001f;
    inv_ = 1.0f / (cellSize_ * 1.002f);
    large_.clear();
    reach_ = 0.0f;
    std::size_t gridded = 0;
    for (std::uint32_t i = 0; i < proxies.size(); ++i) {
        const ColliderProxy& p = proxies[i];
        const float hx = (p.max.x - p.min.x) * 0.5f, hz = (p.max.z - p.min.z) * 0.5f;
        if (hx > maxHalf || hz > maxHalf)
            large_.push_back(i);
        else
            reach_ = std::max({reach_, hx, hz}), ++gridded;
    }

    bucketBits_ = 6;
    while ((std::size_t{1} << bucketBits_) < gridded * 2 && bucketBits_ < 30) ++bucketBits_;
    rowBits_ = (bucketBits_ + 1) / 2;
    const std::size_t bucketCount = std::size_t{1} << bucketBits_;

    // Counting sort of the gridded proxies into buckets, each bucket in ascending proxy order.
    cellOfProxy_.assign(proxies.size(), kNone);
    buckets_.assign(bucketCount + 1, 0);
    for (std::uint32_t i = 0; i < proxies.size(); ++i) {
        const ColliderProxy& p = proxies[i];
        const float hx = (p.max.x - p.min.x) * 0.5f, hz = (p.max.z - p.min.z) * 0.5f;
        if (hx > maxHalf || hz > maxHalf) continue;
        const std::uint32_t b = bucketOf(cellOf(p.min.x + hx), cellOf(p.min.z + hz));
        cellOfProxy_[i] = b;
        ++buckets_[b + 1];
    }
    for (std::size_t b = 1; b <= bucketCount; ++b) buckets_[b] += buckets_[b - 1];
    sorted_.resize(gridded);
    bounds_.resize(gridded);
    for (std::uint32_t i = 0; i < proxies.size(); ++i) {
        const std::uint32_t b = cellOfProxy_[i];
        if (b == kNone) continue;
        const ColliderProxy& p = proxies[i];
        const float hx = (p.max.x - p.min.x) * 0.5f, hz = (p.max.z - p.min.z) * 0.5f;
        bounds_[buckets_[b]] = {p.min.x, p.min.z, p.max.x, p.max.z, i};
        sorted_[buckets_[b]++] = {p, cellOf(p.min.x + hx), cellOf(p.min.z + hz), i};
    }
    // buckets_[b] now holds the end of bucket b; shift so bucket b spans [b], [b + 1].
    for (std::size_t b = bucketCount; b > 0; --b) buckets_[b] = buckets_[b - 1];
    buckets_[0] = 0;
}

void TriggerGrid::searchRange(std::uint32_t first, std::uint32_t last, const std::uint32_t* layerMasks,
                              Pairs& found) const {
    const std::uint32_t lastBucket = (1u << bucketBits_) - 1;
    for (std::uint32_t k = first; k < last; ++k) {
        const Entry& self = sorted_[k];
        // The rest of its own cell and the next cell of the row: consecutive buckets.
        const std::uint32_t b0 = bucketOf(self.cx, self.cz), b1 = bucketOf(self.cx + 1, self.cz);
        if (b1 == b0 + 1) {
            scan(k, k + 1, buckets_[b1 + 1], layerMasks, found);
        } else { // the row wraps past the last bucket
            scan(k, k + 1, buckets_[b0 + 1], layerMasks, found);
            scan(k, buckets_[b1], buckets_[b1 + 1], layerMasks, found);
        }
        // The three cells of the next row.
        const std::uint32_t c0 = bucketOf(self.cx - 1, self.cz + 1), c1 = bucketOf(self.cx + 1, self.cz + 1);
        if (c0 <= c1) {
            scan(k, buckets_[c0], buckets_[c1 + 1], layerMasks, found);
        } else {
            scan(k, buckets_[c0], buckets_[lastBucket + 1], layerMasks, found);
            scan(k, buckets_[0], buckets_[c1 + 1], layerMasks, found);
        }
    }
}

void TriggerGrid::findPairs(const std::vector<ColliderProxy>& proxies, const std::uint32_t* layerMasks,
                            std::vector<std::pair<std::uint32_t, std::uint32_t>>& out, WorkerPool* pool) {
    out.clear();
    if (!(cellSize_ > 0.0f) || !std::isfinite(cellSize_)) cellSize_ = 1.0f;
    build(proxies);

    // Gridded colliders among themselves, walked in cell order.
    gridPairs_.clear();
    const auto gridded = static_cast<std::uint32_t>(sorted_.size());
    if (pool && pool->size() > 1 && gridded >= kParallelFrom) {
        workerPairs_.resize(static_cast<std::size_t>(pool->size() - 1));
        pool->run(gridded, [&](int worker, std::size_t begin, std::size_t end) {
            Pairs& found = worker == 0 ? gridPairs_ : workerPairs_[static_cast<std::size_t>(worker - 1)];
            if (worker != 0) found.clear();
            searchRange(static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end), layerMasks,
                        found);
        });
        for (Pairs& found : workerPairs_) {
            gridPairs_.insert(gridPairs_.end(), found.begin(), found.end());
            found.clear();
        }
    } else {
        searchRange(0, gridded, layerMasks, gridPairs_);
    }
    // Into creation order: stable counting sorts by the second index, then by the first.
    auto countingSort = [&](const Pairs& in, Pairs& result, bool byFirst) {
        counts_.assign(proxies.size() + 1, 0);
        for (const auto& p : in) ++counts_[(byFirst ? p.first : p.second) + 1];
        for (std::size_t i = 1; i < counts_.size(); ++i) counts_[i] += counts_[i - 1];
        result.resize(in.size());
        for (const auto& p : in) result[counts_[byFirst ? p.first : p.second]++] = p;
    };
    countingSort(gridPairs_, bySecond_, false);
    countingSort(bySecond_, ordered_, true);

    // Wide colliders against the grid.
    largePairs_.clear();
    for (std::size_t n = 0; n < large_.size(); ++n) {
        const std::uint32_t l = large_[n];
        const ColliderProxy& a = proxies[l];
        auto test = [&](std::uint32_t j, const ColliderProxy& b) {
            if (interact(a, b, layerMasks)) largePairs_.emplace_back(std::min(l, j), std::max(l, j));
        };
        const Range r = queryRange(a);
        if (cellCount(r) <= static_cast<std::int64_t>(sorted_.size()) + 64)
            forEachIn(r, [&](std::uint32_t k) { test(sorted_[k].index, sorted_[k].proxy); });
        else
            for (const Entry& e : sorted_) test(e.index, e.proxy);
    }
    // Wide colliders among themselves (hundreds of house volumes on a big map): swept along x,
    // so only those whose x ranges overlap are tested (bounds that are not a number, which the
    // world never hands in, would overlap nothing and stay out).
    // Houses stand still: the last step's order is kept while the same colliders are wide, and
    // an insertion sort (nearly nothing to move) brings it up to date.
    auto before = [&](std::uint32_t a, std::uint32_t b) {
        const float ax = proxies[a].min.x, bx = proxies[b].min.x;
        return ax < bx || (ax == bx && a < b);
    };
    if (large_ != sweptLarge_) {
        sweptLarge_ = large_;
        sweep_.clear();
        for (const std::uint32_t l : large_)
            if (!std::isnan(proxies[l].min.x) && !std::isnan(proxies[l].max.x)) sweep_.push_back(l);
        std::sort(sweep_.begin(), sweep_.end(), before);
    }
    for (std::size_t s = 1; s < sweep_.size(); ++s)
        for (std::size_t t = s; t > 0 && before(sweep_[t], sweep_[t - 1]); --t)
            std::swap(sweep_[t], sweep_[t - 1]);
    for (std::size_t s = 0; s < sweep_.size(); ++s) {
        const float reachX = proxies[sweep_[s]].max.x;
        for (std::size_t t = s + 1; t < sweep_.size() && proxies[sweep_[t]].min.x < reachX; ++t) {
            const std::uint32_t lo = std::min(sweep_[s], sweep_[t]), hi = std::max(sweep_[s], sweep_[t]);
            if (interact(proxies[lo], proxies[hi], layerMasks)) largePairs_.emplace_back(lo, hi);
        }
    }
    std::sort(largePairs_.begin(), largePairs_.end());

    out.reserve(ordered_.size() + largePairs_.size());
    std::merge(ordered_.begin(), ordered_.end(), largePairs_.begin(), largePairs_.end(),
               std::back_inserter(out));
}

} // namespace throng
