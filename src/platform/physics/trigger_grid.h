#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/physics/collider_proxy.h"

namespace throng {

class WorkerPool;

// Uniform-grid broadphase over x-z. A collider at most half a cell wide is entered once, in the
// cell of its centre, so any partner of it has its centre in a neighbouring cell: each pair is
// looked for from one side only, in half the neighbourhood (the rest of its own cell, the next
// cell of its row, the three cells of the next row). Wider colliders (house volumes) stay out of
// the grid: each looks up the cells under its own bounds, and they are tested against each other
// directly.
//
// The grid holds copies of the proxies in cell order and the search walks it in that order, so
// neighbours are close in memory; two stable counting sorts then put the pairs into creation
// order. Buffers are kept between steps: no allocation once the crowd has settled.
class TriggerGrid {
public:
    static constexpr float kDefaultCellSize = 1.0f;
    void setCellSize(float size) { cellSize_ = size; }
    float cellSize() const { return cellSize_; }

    // Pairs (i, j), i < j, of proxies that may interact (different objects, one a trigger, layers
    // colliding per `layerMasks`, 32 bit masks) and whose shapes overlap; sorted by (i, j).
    // With a pool, the grid's search is shared out over its workers; the pairs come out the
    // same, as they are put into order after the search.
    void findPairs(const std::vector<ColliderProxy>& proxies, const std::uint32_t* layerMasks,
                   std::vector<std::pair<std::uint32_t, std::uint32_t>>& out, WorkerPool* pool = nullptr);

    // Colliders kept out of the grid in the last search.
    std::size_t largeCount() const { return large_.size(); }

private:
    using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    struct Entry {
        ColliderProxy proxy;
        std::int32_t cx, cz;
        std::uint32_t index; // in the caller's proxies
    };
    // What the search scans: the x-z bounds of sorted_[k], side by side in memory.
    struct Bounds {
        float x0, z0, x1, z1;
        std::uint32_t index;
    };
    struct Range {
        std::int32_t x0, z0, x1, z1;
    };

    void build(const std::vector<ColliderProxy>& proxies);
    // Lists the wide colliders by the coarse cells they cover; those over too many go to huge_.
    void coarseLists(const std::vector<ColliderProxy>& proxies);
    std::uint32_t coarseCell(float x, float z) const;
    std::uint32_t bucketOf(std::int32_t cx, std::int32_t cz) const;
    std::int32_t cellOf(float v) const;
    Range queryRange(const ColliderProxy& p) const;
    std::int64_t cellCount(const Range& r) const;
    // Calls visit(k) for every grid entry k whose cell lies in r.
    template <class Visit>
    void forEachIn(const Range& r, Visit&& visit) const;
    // Tests grid entry `self` against the entries [from, to).
    void scan(std::uint32_t self, std::uint32_t from, std::uint32_t to, const std::uint32_t* layerMasks,
              Pairs& found) const;
    // The pairs of grid entries [first, last) with the half neighbourhood of each.
    void searchRange(std::uint32_t first, std::uint32_t last, const std::uint32_t* layerMasks,
                     Pairs& found) const;

    float cellSize_ = kDefaultCellSize;
    float inv_ = 1.0f;
    float reach_ = 0.0f;                    // largest half-width among the colliders in the grid
    std::vector<std::uint32_t> large_;      // proxies kept out of the grid, ascending
    std::vector<std::uint32_t> sweep_;      // the same, by the low x of their bounds
    std::vector<std::uint32_t> sweptLarge_; // large_ when sweep_ was made
    std::vector<std::uint32_t> coarseStart_, coarseFill_, coarseItems_, huge_;
    float coarseMinX_ = 0.0f, coarseMinZ_ = 0.0f, coarseInv_ = 1.0f, coarsePad_ = 0.0f;
    std::int32_t coarseNx_ = 1, coarseNz_ = 1;
    std::vector<std::uint32_t> cellOfProxy_; // bucket of each gridded proxy, ~0u for large ones
    std::vector<Entry> sorted_;              // the gridded proxies, grouped by bucket
    std::vector<Bounds> bounds_;             // parallel to sorted_
    std::vector<std::uint32_t> buckets_;     // start of each bucket in sorted_, plus one end mark
    std::vector<std::uint32_t> counts_;      // counting sort by proxy index
    Pairs gridPairs_, bySecond_, ordered_, largePairs_;
    std::vector<Pairs> workerPairs_; // workers 1, 2, ... of a shared search
    int bucketBits_ = 6;
    int rowBits_ = 3;
};

} // namespace throng
