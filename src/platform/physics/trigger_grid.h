#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/physics/collider_proxy.h"

namespace throng {

// Uniform-grid broadphase over x-z. Every collider is entered in each cell its bounds cover, and a
// pair is reported only from the first cell the two bounds share, so it is found once whatever
// the sizes. Colliders covering very many cells (map-sized volumes) skip the grid and are tested
// against everything. Buffers are kept between steps: no allocation once the crowd has settled.
class TriggerGrid {
public:
    void setCellSize(float size) { cellSize_ = size; }
    float cellSize() const { return cellSize_; }

    // Pairs (i, j), i < j, of proxies that may interact (different objects, one a trigger, layers
    // colliding per `layerMasks`, 32 bit masks) and whose shapes overlap; sorted by (i, j).
    void findPairs(const std::vector<ColliderProxy>& proxies, const std::uint32_t* layerMasks,
                   std::vector<std::pair<std::uint32_t, std::uint32_t>>& out);

    // Colliders that went into the large list in the last search.
    std::size_t largeCount() const { return large_.size(); }

private:
    struct Cells {
        std::int32_t x0, z0, x1, z1;
        bool inGrid;
    };
    struct Entry {
        std::uint64_t cell;
        std::uint32_t proxy;
    };

    void build(const std::vector<ColliderProxy>& proxies);
    std::uint32_t bucketOf(std::uint64_t cell) const;

    float cellSize_ = 1.0f;
    std::vector<Cells> cells_;           // per proxy
    std::vector<std::uint32_t> large_;   // proxies kept out of the grid, ascending
    std::vector<Entry> entries_;         // (cell, proxy) before bucketing
    std::vector<Entry> sorted_;          // entries grouped by bucket
    std::vector<std::uint32_t> buckets_; // start of each bucket in sorted_, plus one end mark
    std::vector<std::uint32_t> partners_;
    int bucketBits_ = 4;
};

} // namespace throng
