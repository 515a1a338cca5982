#pragma once
// Random nearest-point searches on a mesh, each answered by Detour and by the game's own
// search, compared to the bit; shared by the fixture meshes' tests and the arena's.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/nav/nav_nearest.h"
#include "platform/nav/nav_world_impl.h"

namespace throng::test {

// Four houses of different sizes and heights on a ground: a baked mesh with holes, rims and
// platforms, for the tests of nearest-point searches.
inline NavBuildInput housesOnGround() {
    NavBuildInput in;
    in.obstacles = {{Vec3(0, 2, 0), Vec3(4, 2, 4)},
                    {Vec3(12, 2, 3), Vec3(1, 2, 6)},
                    {Vec3(-15, 1, -10), Vec3(9, 1, 2)},
                    {Vec3(20, 2, -20), Vec3(3, 2, 3)}};
    return in;
}

struct NearestTally {
    int queries = 0, found = 0, over = 0, offMesh = 0;
    int ties = 0;      // searches where two or more polygons shared the best rank
    int quantised = 0; // searches whose polygons include one outside the exact box
};

class NearestCheck {
public:
    explicit NearestCheck(const dtNavMesh& mesh) : mesh_(mesh) {
        query_.reset(dtAllocNavMeshQuery());
        query_->init(&mesh, 2048);
        index_.build(&mesh);
        tile_ = mesh.getTile(0);
    }
    bool usable() const { return index_.usable(); }
    void limitCandidates(int n) { index_.limitCandidates(n); }

    // One search of box (c, half) under `filter`: the polygons met, Detour's ranking rule
    // worked out by hand over them, Detour's answer and ours must all agree.
    void one(const dtQueryFilter& filter, const float* c, const float* half, NearestTally& tally) {
        ++tally.queries;
        dtPolyRef met[4096];
        int count = 0;
        const bool refused = dtStatusFailed(query_->queryPolygons(c, half, &filter, met, &count, 4096));
        const std::vector<dtPolyRef> detourMet(met, met + (refused ? 0 : count));
        ASSERT_EQ(index_.polysIn(filter, c, half), detourMet) << where(c, half);

        // The rule: the first polygon met with the strictly smallest rank.
        dtPolyRef ruled = 0;
        float ruledPt[3] = {0, 0, 0}, best = FLT_MAX;
        int atBest = 0;
        for (dtPolyRef ref : detourMet) {
            float pt[3];
            bool over = false;
            query_->closestPointOnPoly(ref, c, pt, &over);
            const float dx = c[0] - pt[0], dy = c[1] - pt[1], dz = c[2] - pt[2];
            float d = over ? std::fabs(dy) - tile_->header->walkableClimb : dx * dx + dy * dy + dz * dz;
            if (over) d = d > 0 ? d * d : 0;
            if (d < best) {
                best = d;
                ruled = ref;
                std::copy(pt, pt + 3, ruledPt);
                atBest = 1;
            } else if (d == best) {
                ++atBest;
            }
            if (!insideExact(ref, c, half)) ++quantisedHere_;
        }
        if (quantisedHere_) ++tally.quantised;
        quantisedHere_ = 0;
        tally.ties += atBest > 1;

        dtPolyRef ref = 0;
        float pt[3] = {-1, -1, -1};
        bool over = false;
        const bool ok = dtStatusSucceed(query_->findNearestPoly(c, half, &filter, &ref, pt, &over)) && ref;
        EXPECT_EQ(ref, ruled) << where(c, half);
        if (ok) {
            EXPECT_EQ(std::memcmp(pt, ruledPt, sizeof pt), 0) << where(c, half);
        }

        NavNearestIndex::Hit hit;
        ASSERT_EQ(index_.find(*query_, filter, c, half, hit), ok) << where(c, half);
        if (!ok) return;
        ++tally.found;
        tally.over += over;
        tally.offMesh += !over;
        EXPECT_EQ(hit.ref, ref) << where(c, half);
        EXPECT_EQ(std::memcmp(hit.pt, pt, sizeof pt), 0) << where(c, half);
        EXPECT_EQ(hit.over, over) << where(c, half);
    }

    // Random searches round the tile's polygons: inside them, on their edges and corners, off
    // the mesh at all distances, far away, above and below, on the tree's quantisation steps.
    void many(const dtQueryFilter& filter, std::uint32_t seed, int n, NearestTally& tally) {
        state_ = seed;
        const dtMeshHeader& h = *tile_->header;
        const float step = 1.0f / h.bvQuantFactor;
        const float halves[] = {1e-3f, 0.05f, 0.3f, 0.9f, 2.0f, 4.5f, 12.0f, 60.0f};
        const float heights[] = {0.05f, 0.5f, 2.0f, 4.0f, 20.0f};
        for (int k = 0; k < n && !::testing::Test::HasFatalFailure(); ++k) {
            const dtPoly& poly = tile_->polys[pick(h.polyCount)];
            const float* a = vert(poly, pick(poly.vertCount));
            const float* b = vert(poly, pick(poly.vertCount));
            const float* e = vert(poly, pick(poly.vertCount));
            float c[3];
            switch (k % 6) {
            case 0: { // inside (or on the rim of) the polygon
                const float u = unit(), v = unit() * (1.0f - u);
                for (int i = 0; i < 3; ++i) c[i] = a[i] + (b[i] - a[i]) * u + (e[i] - a[i]) * v;
                break;
            }
            case 1: { // a corner or a point along an edge, shared with neighbours
                const int i = pick(poly.vertCount);
                const float* p0 = vert(poly, i);
                const float* p1 = vert(poly, (i + 1) % poly.vertCount);
                const float t = pick(3) == 0 ? static_cast<float>(pick(2)) : unit();
                for (int j = 0; j < 3; ++j) c[j] = p0[j] + (p1[j] - p0[j]) * t;
                break;
            }
            case 2: // off the mesh, near or far from a corner
            case 3: {
                const float r = std::pow(10.0f, unit() * 3.0f - 1.5f), ang = unit() * 6.2831853f;
                c[0] = a[0] + r * std::cos(ang);
                c[1] = a[1];
                c[2] = a[2] + r * std::sin(ang);
                break;
            }
            case 4: // on the tree's quantisation steps
                for (int i = 0; i < 3; i += 2)
                    c[i] = h.bmin[i] +
                           step * static_cast<float>(
                                      pick(static_cast<int>((h.bmax[i] - h.bmin[i]) * h.bvQuantFactor) + 3));
                c[1] = a[1];
                break;
            default: // anywhere, well beyond the tile too
                for (int i = 0; i < 3; i += 2)
                    c[i] = h.bmin[i] + (h.bmax[i] - h.bmin[i]) * (unit() * 3.0f - 1.0f);
                c[1] = a[1];
                if (pick(8) == 0) c[pick(2) * 2] = (unit() - 0.5f) * 2e6f;
                break;
            }
            // Above and below: at the climb and a hair either side of it, and further.
            const float lift[] = {0.0f, h.walkableClimb, -h.walkableClimb, 0.1f, -0.3f, 1.0f, -2.0f, 6.0f};
            c[1] += lift[pick(8)];
            if (pick(4) == 0) c[1] = std::nextafter(c[1], pick(2) ? 1e9f : -1e9f);
            float half[3] = {halves[pick(8)], heights[pick(5)], halves[pick(8)]};
            if (pick(3) == 0) half[2] = half[0];
            // Box sides exactly on quantisation steps.
            if (k % 6 == 4 && pick(2)) half[0] = half[2] = step * static_cast<float>(1 + pick(40));
            one(filter, c, half, tally);
        }
    }

    const dtNavMeshQuery& query() const { return *query_; }

private:
    static std::string where(const float* c, const float* h) {
        char buf[200];
        std::snprintf(buf, sizeof buf, "centre %.9g %.9g %.9g half %.9g %.9g %.9g", c[0], c[1], c[2], h[0],
                      h[1], h[2]);
        return buf;
    }
    const float* vert(const dtPoly& p, int i) const { return &tile_->verts[p.verts[i] * 3]; }
    // Whether the polygon's corners' bounds meet the exact box.
    bool insideExact(dtPolyRef ref, const float* c, const float* half) const {
        const dtPoly& p = tile_->polys[mesh_.decodePolyIdPoly(ref)];
        float lo[3], hi[3];
        std::copy(vert(p, 0), vert(p, 0) + 3, lo);
        std::copy(vert(p, 0), vert(p, 0) + 3, hi);
        for (int i = 1; i < p.vertCount; ++i)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], vert(p, i)[k]);
                hi[k] = std::max(hi[k], vert(p, i)[k]);
            }
        for (int k = 0; k < 3; k += 2)
            if (lo[k] > c[k] + half[k] || hi[k] < c[k] - half[k]) return false;
        return true;
    }
    float unit() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(state_ >> 8) / 16777216.0f;
    }
    int pick(int n) { return std::min(n - 1, static_cast<int>(unit() * static_cast<float>(n))); }

    const dtNavMesh& mesh_;
    std::unique_ptr<dtNavMeshQuery, NavMeshDeleter> query_;
    NavNearestIndex index_;
    const dtMeshTile* tile_ = nullptr;
    std::uint32_t state_ = 1;
    int quantisedHere_ = 0;
};

// The world's own searches, the index behind them and Detour's, on random searches and search
// radii: nearest() and nearestWithin() must give the same polygon and point.
inline void checkWorldSearches(NavMeshWorld::Impl& withIndex, NavMeshWorld::Impl& detourOnly,
                               std::uint32_t seed, int n) {
    ASSERT_TRUE(withIndex.nearIndex.usable());
    ASSERT_FALSE(detourOnly.nearIndex.usable());
    const dtMeshHeader& h = *withIndex.oneTile->header;
    std::uint32_t state = seed;
    auto unit = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    const Vec3 ext(withIndex.snapExtent, std::max(withIndex.snapExtent, withIndex.input.agentHeight * 2.0f),
                   withIndex.snapExtent);
    for (int k = 0; k < n; ++k) {
        const Vec3 p(h.bmin[0] + (h.bmax[0] - h.bmin[0]) * (unit() * 1.2f - 0.1f),
                     h.bmin[1] + unit() * 4.0f - 1.0f,
                     h.bmin[2] + (h.bmax[2] - h.bmin[2]) * (unit() * 1.2f - 0.1f));
        const float near = k % 5 == 0 ? 0.0f : unit() * unit() * ext.x * 1.2f;
        dtPolyRef a = 0, b = 0;
        Vec3 at(-1.0f), bt(-2.0f);
        const bool found = detourOnly.nearestWithin(p, ext, near, b, bt);
        ASSERT_EQ(withIndex.nearestWithin(p, ext, near, a, at), found) << k;
        if (found) {
            EXPECT_EQ(a, b) << k;
            EXPECT_EQ(std::memcmp(&at, &bt, sizeof at), 0) << k;
        }
        const Vec3 box(unit() * 8.0f + 0.01f, unit() * 3.0f + 0.01f, unit() * 8.0f + 0.01f);
        const bool any = detourOnly.nearest(p, box, b, bt);
        ASSERT_EQ(withIndex.nearest(p, box, a, at), any) << k;
        if (any) {
            EXPECT_EQ(a, b) << k;
            EXPECT_EQ(std::memcmp(&at, &bt, sizeof at), 0) << k;
        }
    }
}

} // namespace throng::test
