#pragma once
// Nearest-polygon searches on a one-tile mesh that give Detour's findNearestPoly answer to the
// bit (the same polygon and point, ties to the same one), but look at the polygons nearest
// first and stop once the rest lie farther across than the best found.
//
// Detour meets the polygons whose quantised bounds overlap the quantised search box, in the
// order of its bounding-volume tree's leaves, passes each through the filter and keeps the
// first with the strictly smallest rank: over a polygon, the height above (or below) it less the
// climb, squared (never below 0); elsewhere the squared distance to its closest point. Here the
// same polygons are found through a grid of buckets and ranked with Detour's closest point
// (worked out here with its own arithmetic for a centre off the polygon, asked of Detour
// otherwise), and ties go to the earlier leaf, so the order of looking is free.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <vector>

namespace throng {

class NavNearestIndex {
    static constexpr int kCandidates = 256;

public:
    struct Hit {
        dtPolyRef ref = 0;
        float pt[3] = {0.0f, 0.0f, 0.0f};
        bool over = false;    // the centre lies over the polygon (across)
        float rank = FLT_MAX; // Detour's ranking distance; FLT_MAX: none yet
        int order = INT_MIN;  // the polygon's leaf in the tile's tree
    };

    // Indexes the mesh's one tile. A mesh of several tiles, without a bounding-volume tree or
    // with a tree whose nodes do not hold their leaves leaves the index unused.
    void build(const dtNavMesh* mesh);
    void clear();
    bool usable() const { return tile_ != nullptr; }

    // findNearestPoly(centre, half, filter) through query q: false where it finds nothing or
    // refuses the box (a coordinate not finite).
    bool find(const dtNavMeshQuery& q, const dtQueryFilter& filter, const float* centre, const float* half,
              Hit& hit) const;
    // The same answer when `hit` already holds find()'s answer (or nothing) on the box of half
    // size `inner` round the same centre, no larger across and as high: only the polygons that
    // box did not meet are looked at.
    bool findBeyond(const dtNavMeshQuery& q, const dtQueryFilter& filter, const float* centre,
                    const float* half, const float* inner, Hit& hit) const;

    // Boxes meeting more than `n` polygons (at most the 256 kept on the stack) are left to
    // Detour's own search (tests take that way with a small n).
    void limitCandidates(int n) { limit_ = std::clamp(n, 0, kCandidates); }

    // The polygons a box meets, in Detour's order (tests): what queryPolygons returns.
    std::vector<dtPolyRef> polysIn(const dtQueryFilter& filter, const float* centre, const float* half) const;

private:
    struct Box {
        bool touches = false; // the box reaches the tile's place in the mesh's grid of tiles
        std::uint16_t lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    };
    struct Leaf {
        std::uint16_t lo[3], hi[3];
        int poly;
        int order;
        float x0, z0, x1, z1; // bounds across of its corners and detail points, a little wider
    };
    // A polygon as its closest point off it is worked out: its corners across (for the
    // inside test) and the edges of its detail triangles that lie on its rim, in the order
    // Detour's closest-point search takes them.
    struct Rim {
        int corner, corners; // into cornerX_/cornerZ_
        int edge, edges;     // into edges_, and into the lanes from edge rounded up to four
    };
    struct Edge {
        float a[3], b[3];
    };
    // A leaf's place in a bucket, with its bounds at hand for the first test.
    struct Slot {
        std::uint16_t lo[3], hi[3];
        int leaf;
    };
    struct Candidate {
        float low; // no closer than this (squared, across)
        int leaf;
    };

    Box boxOf(const float* centre, const float* half) const;
    // The leaves a box meets, less those `skip` met; false when they are too many.
    bool gather(const dtQueryFilter& filter, const float* centre, const Box& box, const Box* skip,
                Candidate* out, int& count) const;
    void rank(const dtNavMeshQuery& q, const float* centre, Candidate* cands, int count, Hit& hit) const;
    // Detour's closest point on the polygon for a centre not over it, worked out here; false
    // (and Detour is asked) when the centre is over it or within a hair of its rim. `beyond`:
    // the centre lies outside the leaf's bounds across, so not over the polygon.
    bool closestOff(int poly, const float* centre, float* pt, bool beyond) const;
    bool detour(const dtNavMeshQuery& q, const dtQueryFilter& filter, const float* centre, const float* half,
                Hit& hit) const;

    const dtNavMesh* mesh_ = nullptr;
    const dtMeshTile* tile_ = nullptr;
    dtPolyRef base_ = 0;
    float climb_ = 0.0f;
    float orig_[3] = {0, 0, 0}, tileW_ = 0.0f, tileH_ = 0.0f; // the mesh's grid of tiles
    int shift_ = 0, nx_ = 0, nz_ = 0;
    int limit_ = kCandidates;
    std::vector<Leaf> leaves_;     // in tree order
    std::vector<int> bucketStart_; // per bucket, into bucketLeaf_ (nx_ * nz_ + 1)
    std::vector<Slot> bucketLeaf_; // leaves by bucket, in tree order within one
    std::vector<Rim> rims_;        // per polygon
    std::vector<float> cornerX_, cornerZ_;
    std::vector<Edge> edges_;
    // The rim edges again, four to a run (each polygon's starting a run; lanes past its last
    // edge have a NaN start, which never ranks): start, run and squared length across.
    std::vector<float> laneAx_, laneAz_, lanePx_, lanePz_, laneLen_;
};

} // namespace throng
