#pragma once
// Random moves over a mesh's surface, each made by Detour's moveAlongSurface and by the game's
// own walk, compared to the bit (end point, polygons visited, count and status); shared by the
// fixture meshes' tests and the arena's.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

#include "platform/nav/nav_surface.h"
#include "platform/nav/nav_world_impl.h"

namespace throng::test {

struct SurfaceTally {
    int moves = 0;
    int reached = 0;  // the end lay in a polygon the walk came to
    int walled = 0;   // stopped on a wall short of the end
    int far = 0;      // went through more than one polygon
    int clipped = 0;  // more polygons than room for them
    int poolFull = 0; // the walk ran out of nodes
    int detour = 0;   // left to Detour
};

class SurfaceCheck {
public:
    explicit SurfaceCheck(const dtNavMesh& mesh) {
        query_.reset(dtAllocNavMeshQuery());
        query_->init(&mesh, 2048);
        surface_.build(&mesh);
        tile_ = mesh.getTile(0);
        base_ = mesh.getPolyRefBase(tile_);
    }
    bool usable() const { return surface_.usable(); }

    // One move, both ways, compared bit for bit.
    void one(const dtQueryFilter& filter, dtPolyRef start, const float* from, const float* to, int room,
             SurfaceTally& tally) {
        ++tally.moves;
        float want[3] = {-1, -1, -1}, got[3] = {-2, -2, -2};
        dtPolyRef wantVisited[64] = {}, gotVisited[64] = {};
        int wantCount = -1, gotCount = -2;
        const dtStatus wantStatus =
            query_->moveAlongSurface(start, from, to, &filter, want, wantVisited, &wantCount, room);
        NavSurface::Walk walk;
        const dtStatus gotStatus =
            surface_.move(*query_, start, from, to, filter, got, gotVisited, &gotCount, room, &walk);
        tally.detour += walk.detour;
        ASSERT_EQ(gotStatus, wantStatus) << where(start, from, to);
        ASSERT_EQ(gotCount, wantCount) << where(start, from, to);
        if (dtStatusFailed(wantStatus)) return;
        for (int i = 0; i < wantCount; ++i)
            ASSERT_EQ(gotVisited[i], wantVisited[i]) << where(start, from, to);
        ASSERT_EQ(std::memcmp(got, want, sizeof want), 0)
            << where(start, from, to) << " got " << got[0] << ' ' << got[1] << ' ' << got[2] << " want "
            << want[0] << ' ' << want[1] << ' ' << want[2];
        const bool reached = want[0] == to[0] && want[1] == to[1] && want[2] == to[2];
        tally.reached += reached;
        tally.walled += !reached;
        tally.far += wantCount > 1;
        tally.clipped += (wantStatus & DT_BUFFER_TOO_SMALL) != 0;
        tally.poolFull += walk.poolFull;
    }

    // n random moves: from inside a polygon, beside it, on its corners and edges; to points near
    // and far, on other polygons' corners and edges, or nowhere at all.
    void many(const dtQueryFilter& filter, std::uint32_t seed, int n, SurfaceTally& tally) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const int polys = tile_->header->polyCount;
        auto pickPoly = [&] { return static_cast<int>(rng() % static_cast<unsigned>(polys)); };
        auto corner = [&](int ip, int k, float* out) {
            const dtPoly& p = tile_->polys[ip];
            const float* v = &tile_->verts[p.verts[k % p.vertCount] * 3];
            out[0] = v[0], out[1] = v[1], out[2] = v[2];
        };
        // A point of polygon ip: inside (a blend of its corners), a corner, or along an edge.
        auto pointOf = [&](int ip, float* out) {
            const dtPoly& p = tile_->polys[ip];
            const int kind = static_cast<int>(rng() % 4);
            if (kind == 0) {
                corner(ip, static_cast<int>(rng() % p.vertCount), out);
                return;
            }
            if (kind == 1) {
                float a[3], b[3];
                const int k = static_cast<int>(rng() % p.vertCount);
                corner(ip, k, a);
                corner(ip, k + 1, b);
                const float t = (rng() % 3 == 0) ? 0.5f : unit(rng);
                for (int c = 0; c < 3; ++c) out[c] = a[c] + (b[c] - a[c]) * t;
                return;
            }
            float w[DT_VERTS_PER_POLYGON], sum = 0.0f;
            for (int k = 0; k < p.vertCount; ++k) sum += (w[k] = unit(rng) + 1e-3f);
            out[0] = out[1] = out[2] = 0.0f;
            for (int k = 0; k < p.vertCount; ++k) {
                float v[3];
                corner(ip, k, v);
                for (int c = 0; c < 3; ++c) out[c] += v[c] * (w[k] / sum);
            }
        };
        const float lengths[] = {0.05f, 0.5f, 2.0f, 8.0f, 40.0f};
        for (int i = 0; i < n; ++i) {
            const int ip = pickPoly();
            const dtPolyRef start = base_ | static_cast<dtPolyRef>(ip);
            float from[3], to[3];
            pointOf(ip, from);
            if (rng() % 6 == 0) { // beside its polygon
                from[0] += (unit(rng) - 0.5f) * 3.0f;
                from[2] += (unit(rng) - 0.5f) * 3.0f;
            }
            switch (rng() % 5) {
            case 0: // another polygon's corner or edge, or a point in it
                pointOf(pickPoly(), to);
                break;
            case 1: // no move at all
                std::memcpy(to, from, sizeof to);
                break;
            default: {
                const float len = lengths[rng() % 5] * unit(rng), ang = 6.2831853f * unit(rng);
                to[0] = from[0] + len * std::cos(ang);
                to[1] = from[1] + (rng() % 3 == 0 ? (unit(rng) - 0.5f) * 4.0f : 0.0f);
                to[2] = from[2] + len * std::sin(ang);
            }
            }
            const int room = rng() % 5 == 0 ? 1 + static_cast<int>(rng() % 4) : 16;
            one(filter, start, from, to, room, tally);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }

    // Random points over the tile and round it: where the walk's layout says no polygon is
    // within NavSurface::kOffBy across, none is (worked out here in double); and a point farther
    // from all of them than that and a few cells is said to be so. Returns how many were.
    int farPoints(std::uint32_t seed, int n) {
        std::mt19937 rng(seed);
        const dtMeshHeader& h = *tile_->header;
        std::uniform_real_distribution<float> x(h.bmin[0] - 3.0f, h.bmax[0] + 3.0f),
            z(h.bmin[2] - 3.0f, h.bmax[2] + 3.0f);
        int far = 0;
        for (int i = 0; i < n; ++i) {
            const float px = x(rng), pz = z(rng);
            const double d = distanceAcross(px, pz);
            const bool said = surface_.farFromMesh(px, pz);
            far += said;
            if (said) {
                EXPECT_GT(d, double(NavSurface::kOffBy)) << px << ' ' << pz;
            } else {
                EXPECT_LE(d, NavSurface::kOffBy + 0.5) << px << ' ' << pz;
            }
        }
        return far;
    }

    const dtNavMeshQuery& query() const { return *query_; }

private:
    static std::string where(dtPolyRef start, const float* a, const float* b) {
        char text[256];
        std::snprintf(text, sizeof text, "start %u from (%.9g %.9g %.9g) to (%.9g %.9g %.9g)", start, a[0],
                      a[1], a[2], b[0], b[1], b[2]);
        return text;
    }

    // The distance across from (x, z) to the nearest polygon of the tile, 0 inside one.
    double distanceAcross(float x, float z) const {
        double best = 1e30;
        for (int ip = 0; ip < tile_->header->polyCount; ++ip) {
            const dtPoly& p = tile_->polys[ip];
            bool pos = false, neg = false;
            for (int i = 0, j = p.vertCount - 1; i < p.vertCount; j = i++) {
                const float* a = &tile_->verts[p.verts[j] * 3];
                const float* b = &tile_->verts[p.verts[i] * 3];
                const double ex = double(b[0]) - a[0], ez = double(b[2]) - a[2];
                const double cross = ex * (z - a[2]) - ez * (x - a[0]);
                pos = pos || cross > 0;
                neg = neg || cross < 0;
                const double len = ex * ex + ez * ez;
                const double t =
                    len > 0 ? std::clamp((ex * (x - a[0]) + ez * (z - a[2])) / len, 0.0, 1.0) : 0.0;
                best = std::min(best, std::hypot(a[0] + t * ex - x, a[2] + t * ez - z));
            }
            if (!(pos && neg)) return 0.0;
        }
        return best;
    }

    std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query_{nullptr, dtFreeNavMeshQuery};
    NavSurface surface_;
    const dtMeshTile* tile_ = nullptr;
    dtPolyRef base_ = 0;
};

// The world's slides with the game's walk against the same world's through Detour alone, from
// random points of random polygons up to a target's slide away; and, for destinations said to
// be far off the mesh, that no slide towards one from the mesh nearby (its nearest point, as a
// member's target is) ends within the retargeting's slack of it: the slide it leaves out could
// not have kept the target. Returns how many such slides were made.
inline int checkWorldSlides(NavMeshWorld::Impl& withSurface, NavMeshWorld::Impl& detourOnly,
                            std::uint32_t seed, int n) {
    EXPECT_TRUE(withSurface.surface.usable());
    EXPECT_FALSE(detourOnly.surface.usable());
    const dtMeshTile& tile = *withSurface.oneTile;
    const dtMeshHeader& h = *tile.header;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const Vec3 ext(withSurface.snapExtent,
                   std::max(withSurface.snapExtent, withSurface.input.agentHeight * 2.0f),
                   withSurface.snapExtent);
    int far = 0;
    for (int k = 0; k < n; ++k) {
        const int ip = static_cast<int>(rng() % static_cast<unsigned>(h.polyCount));
        const dtPoly& p = tile.polys[ip];
        Vec3 from(0.0f);
        for (int c = 0; c < p.vertCount; ++c) {
            const float* v = &tile.verts[p.verts[c] * 3];
            from += Vec3(v[0], v[1], v[2]) / static_cast<float>(p.vertCount);
        }
        const float len = 4.0f * unit(rng), ang = 6.2831853f * unit(rng);
        const Vec3 to = from + Vec3(len * std::cos(ang), 0.0f, len * std::sin(ang));
        const bool outside =
            !withSurface.pointInPoly(withSurface.tileBase + static_cast<dtPolyRef>(ip), to.x, to.z);
        dtPolyRef a = withSurface.tileBase + static_cast<dtPolyRef>(ip), b = a;
        const Vec3 got = withSurface.slide(a, from, to, nullptr, outside && k % 2 == 0);
        const Vec3 want = detourOnly.slide(b, from, to, nullptr, outside && k % 2 == 0);
        EXPECT_EQ(a, b) << k;
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << k;

        // A destination off the mesh, and a slide to it from its nearest point and from a
        // random point near it.
        const Vec3 d(h.bmin[0] + (h.bmax[0] - h.bmin[0]) * unit(rng), h.bmin[1],
                     h.bmin[2] + (h.bmax[2] - h.bmin[2]) * unit(rng));
        if (!withSurface.surface.farFromMesh(d.x, d.z)) continue;
        dtPolyRef ref = 0;
        Vec3 at;
        if (!detourOnly.nearest(d, ext, ref, at)) continue;
        for (const Vec3& start : {at, from}) {
            dtPolyRef r = start == at ? ref : withSurface.tileBase + static_cast<dtPolyRef>(ip);
            if (glm::length(Vec3(d.x - start.x, 0.0f, d.z - start.z)) > 4.0f) continue;
            const Vec3 end = detourOnly.slide(r, start, Vec3(d.x, start.y, d.z), nullptr, true);
            const float sx = d.x - end.x, sz = d.z - end.z;
            EXPECT_GE(sx * sx + sz * sz, 0.25f * 0.25f) << k;
            ++far;
        }
    }
    return far;
}

} // namespace throng::test
