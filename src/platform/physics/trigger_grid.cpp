#include "platform/physics/trigger_grid.h"

#include <algorithm>
#include <cmath>

#include "platform/core/worker_pool.h"

namespace throng {

namespace {
// Keeps cell coordinates well inside 32 bits for far-off or absurd positions.
constexpr float kMaxCellCoord = 1.0e9f;
constexpr std::uint32_t kNone = ~0u;
constexpr std::uint32_t kParallelFrom = 1024;
constexpr std::uint32_t kMaxCoarseCells = 1u << 16; // coarse cells for the wide colliders at most
constexpr std::uint32_t kMaxCoarsePerItem =
    256; // a wider one looks up the fine grid // fewer colliders are searched on the calling thread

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

std::uint32_t TriggerGrid::coarseCell(float x, float z) const {
    auto axis = [&](float v, float lo, std::int32_t n) {
        const float c = std::clamp((v - lo) * coarseInv_, 0.0f, static_cast<float>(n - 1));
        return static_cast<std::uint32_t>(c);
    };
    return axis(z, coarseMinZ_, coarseNz_) * static_cast<std::uint32_t>(coarseNx_) +
           axis(x, coarseMinX_, coarseNx_);
}

void TriggerGrid::coarseLists(const std::vector<ColliderProxy>& proxies) {
    coarseStart_.clear();
    coarseItems_.clear();
    huge_.clear();
    if (large_.empty() || sorted_.empty()) {
        huge_ = large_;
        return;
    }
    float lox = proxies[large_[0]].min.x, hix = proxies[large_[0]].max.x;
    float loz = proxies[large_[0]].min.z, hiz = proxies[large_[0]].max.z;
    for (const std::uint32_t l : large_) {
        lox = std::min(lox, proxies[l].min.x), hix = std::max(hix, proxies[l].max.x);
        loz = std::min(loz, proxies[l].min.z), hiz = std::max(hiz, proxies[l].max.z);
    }
    // Widened by the reach and a hundredth spare, for the rounding of the centres looked up.
    coarsePad_ = reach_ + 0.01f;
    lox -= coarsePad_, loz -= coarsePad_, hix += coarsePad_, hiz += coarsePad_;
    const float size = std::max(8.0f * cellSize_, 1e-3f);
    const double nx = std::floor((double(hix) - lox) / size) + 1,
                 nz = std::floor((double(hiz) - loz) / size) + 1;
    if (!(nx * nz <= double(kMaxCoarseCells))) { // far-flung or not finite: the fine grid serves all
        huge_ = large_;
        return;
    }
    coarseMinX_ = lox, coarseMinZ_ = loz, coarseInv_ = 1.0f / size;
    coarseNx_ = static_cast<std::int32_t>(nx), coarseNz_ = static_cast<std::int32_t>(nz);
    const auto cells = static_cast<std::size_t>(coarseNx_) * static_cast<std::size_t>(coarseNz_);
    coarseStart_.assign(cells + 1, 0);
    // Two passes of a counting sort, wide colliders in ascending order within a cell.
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::uint32_t l : large_) {
            const ColliderProxy& p = proxies[l];
            const std::uint32_t c0 = coarseCell(p.min.x - coarsePad_, p.min.z - coarsePad_);
            const std::uint32_t c1 = coarseCell(p.max.x + coarsePad_, p.max.z + coarsePad_);
            const std::uint32_t x0 = c0 % static_cast<std::uint32_t>(coarseNx_),
                                z0 = c0 / static_cast<std::uint32_t>(coarseNx_);
            const std::uint32_t x1 = c1 % static_cast<std::uint32_t>(coarseNx_),
                                z1 = c1 / static_cast<std::uint32_t>(coarseNx_);
            if ((x1 - x0 + 1) * (z1 - z0 + 1) > kMaxCoarsePerItem) {
                if (pass == 0) huge_.push_back(l);
                continue;
            }
            for (std::uint32_t z = z0; z <= z1; ++z)
                for (std::uint32_t x = x0; x <= x1; ++x) {
                    const std::size_t c = z * static_cast<std::uint32_t>(coarseNx_) + x;
                    if (pass == 0)
                        ++coarseStart_[c + 1];
                    else
                        coarseItems_[coarseFill_[c]++] = l;
                }
        }
        if (pass == 0) {
            for (std::size_t c = 0; c < cells; ++c) coarseStart_[c + 1] += coarseStart_[c];
            coarseItems_.resize(coarseStart_[cells]);
            coarseFill_.assign(coarseStart_.begin(), coarseStart_.end() - 1);
        }
    }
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

    // Wide colliders against the grid: each wide one is listed in the cells of a coarse grid its
    // bounds cover (widened by the grid's reach), and each gridded collider tests only those
    // listed in the coarse cell of its centre, so every possible pair is tested once. A wide one
    // over too many coarse cells looks up the fine grid under it instead.
    largePairs_.clear();
    coarseLists(proxies);
    auto testPair = [&](std::uint32_t l, std::uint32_t k) {
        const std::uint32_t j = sorted_[k].index;
        if (interact(proxies[l], sorted_[k].proxy, layerMasks))
            largePairs_.emplace_back(std::min(l, j), std::max(l, j));
    };
    if (!coarseStart_.empty())
        for (std::uint32_t k = 0; k < sorted_.size(); ++k) {
            const Bounds& b = bounds_[k];
            const std::uint32_t c = coarseCell(0.5f * (b.x0 + b.x1), 0.5f * (b.z0 + b.z1));
            for (std::uint32_t e = coarseStart_[c]; e < coarseStart_[c + 1]; ++e)
                testPair(coarseItems_[e], k);
        }
    for (const std::uint32_t l : huge_) {
        const Range r = queryRange(proxies[l]);
        if (cellCount(r) <= static_cast<std::int64_t>(sorted_.size()) + 64)
            forEachIn(r, [&](std::uint32_t k) { testPair(l, k); });
        else
            for (std::uint32_t k = 0; k < sorted_.size(); ++k) testPair(l, k);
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
