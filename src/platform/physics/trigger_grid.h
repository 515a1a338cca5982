#pragma once
#include <cstddef>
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
// The grid keeps a slim copy of each proxy in cell order and the search walks it in that order,
// so neighbours are close in memory. Each field of the copies lies in a lane of its own, so that
// the bounds and the round shapes' distance are tested four (or, with AVX, eight) candidates at
// a time from any entry on (a cell's few entries rarely fill a group that starts where they do); what else a
// pair test needs (objects, layers) lies beside them, read only for the few that touch. The
// copies are made place by place, each reading its proxy, so the lanes are written in order.
// Two stable counting sorts then put the pairs into creation order (with workers
// and many pairs, a sort in fixed ranges of the first index, on the workers). The
// wide colliders' pairs among themselves and their coarse lists are kept while those colliders
// and the layer rules stay the same (houses stand still). Buffers are kept between steps: no
// allocation once the crowd has settled.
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

    // Whether searches test eight candidates at a time (AVX, where the processor has it,
    // checked while running) rather than four: the same comparisons and arithmetic lane for
    // lane, so the same pairs. Tests and benchmarks turn it off to run the four-lane path;
    // it cannot be turned on where the processor lacks it. For every grid of the process.
    static bool wideLanes();
    static bool wideLanesSupported();
    static void setWideLanes(bool on);

private:
    using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // What the search scans: the x-z bounds of a gridded collider, side by side in memory.
    struct Bounds {
        float x0, z0, x1, z1;
        std::uint32_t index; // in the caller's proxies
    };
    static_assert(sizeof(Bounds) == 20); // no padding: compared byte for byte
    // The rest of a collider that a pair test reads, beside its Bounds.
    // Compared byte for byte while the wide colliders stay (sameWide): no padding, the spare
    // bytes always zero.
    struct Detail {
        float y0, y1;            // bounds
        float x, z, sy0, sy1, r; // round shapes: the vertical segment and its radius
        std::uint32_t spare0 = 0;
        std::uint64_t objectId;
        std::int32_t layer;
        bool trigger, box;
        std::uint8_t spare1[2] = {};
    };
    static_assert(sizeof(Detail) == 48 && offsetof(Detail, objectId) == 32);
    // The grid entries' fields, each in a lane of its own: x-z and y bounds, and the round
    // shapes' vertical segment and radius (boxes have ~0u in boxLane_).
    enum Lane : std::uint32_t { kX0, kZ0, kX1, kZ1, kY0, kY1, kX, kZ, kSy0, kSy1, kR, kLanes };
    const float* lane(Lane f) const { return lanes_.data() + f * stride_; }
    // The rest of a grid entry, read for the candidates that pass the lanes' test.
    // Sixteen bytes: the layer is kept as 0..31, or -1 for any layer the masks do not cover
    // (all of those pair with everything alike).
    struct Key {
        std::uint64_t objectId;
        std::uint32_t index; // in the caller's proxies
        std::int8_t layer;
        bool trigger, box;
    };
    static_assert(sizeof(Key) == 16);
    struct Range {
        std::int32_t x0, z0, x1, z1;
    };

    static Bounds boundsOf(const ColliderProxy& p, std::uint32_t index);
    static Detail detailOf(const ColliderProxy& p);
    static bool interact(const Bounds& a, const Detail& da, const Bounds& b, const Detail& db,
                         const std::uint32_t* layerMasks);

    void build(const std::vector<ColliderProxy>& proxies, WorkerPool* pool);
    // Whether the wide colliders, the layer rules and the grid's reach are those of the last
    // search; records them when not.
    bool sameWide(const std::uint32_t* layerMasks);
    // Lists the wide colliders by the coarse cells they cover; those over too many go to huge_.
    void coarseLists();
    // The wide colliders' pairs among themselves, as places in large_.
    void widePairs(const std::uint32_t* layerMasks);
    std::uint32_t coarseCell(float x, float z) const;
    std::uint32_t bucketOf(std::int32_t cx, std::int32_t cz) const;
    std::int32_t cellOf(float v) const;
    Range queryRange(const ColliderProxy& p) const;
    std::int64_t cellCount(const Range& r) const;
    // Calls visit(k) for every grid entry k whose cell lies in r.
    template <class Visit>
    void forEachIn(const Range& r, Visit&& visit) const;
    // A grid entry as the wide colliders' tests read it.
    Bounds boundsAt(std::uint32_t k) const;
    Detail detailAt(std::uint32_t k) const;
    // The slim copies of places [first, last) in the grid, from the proxies keys_ name there.
    void put(std::size_t first, std::size_t last, const std::vector<ColliderProxy>& proxies);
    struct Span {
        std::uint32_t from, to;
    };
    // The lanes, box marks and keys of the grid entries, as plain pointers.
    struct View {
        const float* lanes[kLanes];
        const std::uint32_t* boxes;
        const Key* keys;
    };
    View view() const;
    // The spans a bucket's entries search, from its first entry k (spans[0] starts past k, and
    // moves along with the entry); `rest` tells whether any span but the first holds entries.
    // `end` is where the bucket's entries end.
    // The walk's terms, held in locals by the search (the pairs it writes could be the grid's
    // own fields to the compiler).
    struct Walk {
        std::uint32_t mask, row;
        const std::uint32_t* starts;   // buckets_
        const std::uint32_t* bucketOf; // counts_, as the build left them
        const Key* keys;
    };
    Walk walk() const;
    static int bucketSpans(std::uint32_t k, const Walk& w, Span* spans, bool& rest, std::uint32_t& end);
    // Tests grid entry `self` against the entries of the spans [from, to), in turn: four
    // candidates at a time, or eight (scanWide, only where the processor has AVX).
    void scan(std::uint32_t self, const Span* spans, int count, const View& v,
              const std::uint32_t* layerMasks, Pairs& found) const;
    void scanWide(std::uint32_t self, const Span* spans, int count, const View& v,
                  const std::uint32_t* layerMasks, Pairs& found) const;
    // Entry `self`'s x-z bounds and box mark spread over eight lanes (AVX), and the candidates
    // among entries [i, i + 8) in `valid` that pass scanWide's lane tests, as bits.
    struct WideOwn;
    static unsigned wideGroup(const View& v, std::uint32_t self, const WideOwn& own, std::uint32_t i,
                              unsigned valid);
    void searchRangeWide(std::uint32_t first, std::uint32_t last, const std::uint32_t* layerMasks,
                         Pairs& found) const;
    // The test of entry `self` against candidate k whose bounds (and, both round, distance)
    // have passed.
    bool passes(std::uint32_t self, std::uint32_t k, const Key* keys, const std::uint32_t* layerMasks) const;
    // The pairs of grid entries [first, last) with the wide colliders of their coarse cells.
    void wideRange(std::uint32_t first, std::uint32_t last, const std::uint32_t* layerMasks,
                   Pairs& found) const;
    // The same with the coarse cells of eight entries at a time (AVX).
    void wideRangeWide(std::uint32_t first, std::uint32_t last, const std::uint32_t* layerMasks,
                       Pairs& found) const;
    // The pairs of grid entry k with the wide colliders listed in coarse cell c.
    void wideCellPairs(std::uint32_t k, std::uint32_t c, const std::uint32_t* layerMasks, Pairs& found) const;
    // The pairs of grid entries [first, last) with the half neighbourhood of each.
    void searchRange(std::uint32_t first, std::uint32_t last, const std::uint32_t* layerMasks,
                     Pairs& found) const;

    // Every list of pairs found into creation order, on the calling thread or shared out.
    void order(std::size_t n, std::size_t total, Pairs& out);
    void orderShared(std::size_t n, std::size_t total, Pairs& out, WorkerPool& pool);
    static void sortRuns(Pairs& pairs, std::size_t begin, std::size_t end);
    static constexpr std::size_t kOrderParts = 16; // ranges of the first index of a shared order

    float cellSize_ = kDefaultCellSize;
    float inv_ = 1.0f;
    float reach_ = 0.0f;               // largest half-width among the colliders in the grid
    std::vector<std::uint32_t> large_; // proxies kept out of the grid, ascending
    std::vector<Bounds> largeBounds_;  // parallel to large_
    std::vector<Detail> largeDetail_;
    std::vector<ColliderProxy> largeProxies_; // the proxies those copies were made from
    bool largeKept_ = false;                  // the last build kept the copies as they were
    // The wide colliders' state, layer rules, reach and cell size the cached results below hold for.
    std::vector<Bounds> wideBounds_;
    std::vector<Detail> wideDetail_;
    std::uint32_t wideMasks_[32] = {};
    float wideReach_ = -1.0f, wideCell_ = 0.0f;
    bool wideValid_ = false;
    // Cached per wide set: coarse lists and huge_ hold places in large_, widePairs_ pairs of them.
    std::vector<std::uint32_t> sweep_;
    std::vector<std::uint32_t> coarseStart_, coarseFill_, coarseItems_, huge_;
    float coarseMinX_ = 0.0f, coarseMinZ_ = 0.0f, coarseInv_ = 1.0f, coarsePad_ = 0.0f;
    std::int32_t coarseNx_ = 1, coarseNz_ = 1;
    Pairs widePairs_;
    std::vector<float> lanes_;           // the gridded proxies by bucket, kLanes lanes of stride_
    std::vector<std::uint32_t> boxLane_; // ~0u for the boxes among them
    std::size_t stride_ = 0;
    std::vector<Key> keys_;              // parallel to the lanes' entries
    std::vector<std::uint32_t> buckets_; // start of each bucket in keys_, plus one end mark
    // Per proxy: while the grid is built and searched, each one's bucket (~0u for a large one); then, once
    // the pairs are found, the counting sorts by proxy index (one room for both uses).
    std::vector<std::uint32_t> counts_, countsSecond_;
    Pairs gridPairs_, largePairs_;
    std::vector<Pairs> workerPairs_, workerWide_; // workers 1, 2, ... of a shared search
    std::vector<float> blockReach_;               // per block of a shared build: its widest half
    std::vector<const Pairs*> lists_;             // the lists of one search
    // A shared order: each list's pairs cut by parts (listParts_, kOrderParts + 1 per list, the
    // starts of each part's piece in regrouped_), and where each part starts in the result.
    std::vector<std::uint32_t> listParts_;
    std::vector<Pairs> regrouped_;
    std::vector<std::size_t> partStart_;
    int bucketBits_ = 6;
    int rowBits_ = 3;
};

} // namespace throng
