/*
 * Compares NavStraightPath with Detour's findStraightPath on the mesh of the shipped arena. Random
 * corridors come from Detour's own findPath; their end points are then moved to corners, edges or
 * off the mesh, and the corridors are cut or broken. Both searches get the same input, and their
 * results must match bit for bit. Counters at the end show that the random trials reached the
 * unusual outcomes too.
 */
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "level/arena_scene.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_straight.h"
#include "platform/nav/nav_world_impl.h"

using namespace throng;

namespace {

// Holds one search's whole answer. The arrays have room for 64 points, the largest limit tried, so
// a larger limit needs larger arrays.
struct Straight {
    dtStatus status = 0;
    int count = 0;
    float pts[64 * 3] = {};
    unsigned char flags[64] = {};
    dtPolyRef refs[64] = {};
};

// Only the first count entries are compared, and the counts are checked first so that both sides
// have that many. memcmp compares bits, so 0.0 and -0.0 count as different.
bool same(const Straight& a, const Straight& b) {
    return a.status == b.status && a.count == b.count &&
           std::memcmp(a.pts, b.pts, sizeof(float) * 3 * static_cast<std::size_t>(a.count)) == 0 &&
           std::memcmp(a.flags, b.flags, static_cast<std::size_t>(a.count)) == 0 &&
           std::memcmp(a.refs, b.refs, sizeof(dtPolyRef) * static_cast<std::size_t>(a.count)) == 0;
}

// The leaders' straight path answers as Detour's, to the bit (points, flags, refs, count and
// status), on the arena's own mesh: random corridors, starts inside, on the corners and edges
// of the first polygon and off it, ends off the last, cut corridors, every point limit, broken
// corridors, and the same calls again from what it kept.
TEST(ArenaStraightPath, FindsDetoursStraightPathOnTheArenasMesh) {
    test::ArenaScene arena;
    NavMeshWorld& world = arena.world();
    ASSERT_TRUE(world.built());
    const dtNavMesh& mesh = *world.detourMesh();
    std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> q(dtAllocNavMeshQuery(), dtFreeNavMeshQuery);
    ASSERT_TRUE(dtStatusSucceed(q->init(&mesh, 4096)));
    const dtQueryFilter filter = NavMeshWorld::Impl{}.filter;

    std::mt19937 rng(21);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // findRandomPoint takes a plain function pointer, which a capturing lambda cannot become, so
    // the generator is reached through a static. The static is initialised only once; the
    // assignment after it points it at this run's rng when the test is repeated in one process.
    static std::mt19937* frandRng = &rng;
    frandRng = &rng;
    auto frand = [] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(*frandRng); };
    // One object serves all the calls, so anything it keeps from one corridor is put to the test
    // by the next.
    NavStraightPath ours;
    const int limits[] = {1, 2, 3, 4, 5, 8, 16, 32, 64};
    int compared = 0, cornered = 0, truncated = 0, fallbacks = 0;

    auto check = [&](const float* start, const float* end, const dtPolyRef* path, int n, int limit) {
        Straight want, got;
        want.status =
            q->findStraightPath(start, end, path, n, want.pts, want.flags, want.refs, &want.count, limit, 0);
        got.status = ours.find(*q, start, end, path, n, got.pts, got.flags, got.refs, &got.count, limit);
        ++compared;
        cornered += want.count > 2;
        truncated += (want.status & DT_BUFFER_TOO_SMALL) != 0;
        fallbacks += dtStatusFailed(want.status) || (want.status & DT_PARTIAL_RESULT) != 0;
        EXPECT_TRUE(same(want, got)) << "corridor of " << n << " polygons, limit " << limit << ", Detour "
                                     << want.count << " points, ours " << got.count;
    };
    auto pointOf = [&](dtPolyRef ref, int kind, float* out) {
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        // This lookup does not validate the ref, so pointOf may only be given polygons of this
        // mesh, such as those findPath returned.
        mesh.getTileAndPolyByRefUnsafe(ref, &tile, &poly);
        const int k = static_cast<int>(rng() % poly->vertCount);
        const float* a = &tile->verts[poly->verts[k] * 3];
        // The modulo closes the polygon: with 4 vertices, k = 3 pairs the last vertex with vertex
        // 0.
        const float* b = &tile->verts[poly->verts[(k + 1) % poly->vertCount] * 3];
        if (kind == 0)
            dtVcopy(out, a); // a corner
        else
            dtVlerp(out, a, b, unit(rng)); // an edge
    };

    for (int trial = 0; trial < 3000; ++trial) {
        dtPolyRef startRef = 0, endRef = 0;
        float start[3], end[3];
        if (dtStatusFailed(q->findRandomPoint(&filter, frand, &startRef, start)) ||
            dtStatusFailed(q->findRandomPoint(&filter, frand, &endRef, end)))
            continue;
        dtPolyRef path[256];
        int n = 0;
        q->findPath(startRef, endRef, start, end, &filter, path, &n, 256);
        if (n <= 0) continue;
        float from[3], to[3];
        dtVcopy(from, start);
        dtVcopy(to, end);
        // Case 0 falls to the default and keeps both points as findRandomPoint gave them.
        switch (trial % 5) {
        case 1:
            pointOf(path[0], 0, from);
            break;
        case 2:
            pointOf(path[0], 1, from);
            break;
        case 3: // off the polygons: clamped onto their boundaries
            // Shifts x and z by up to 2 units either way; the height stays.
            from[0] += (unit(rng) - 0.5f) * 4.0f;
            from[2] += (unit(rng) - 0.5f) * 4.0f;
            to[0] += (unit(rng) - 0.5f) * 4.0f;
            to[2] += (unit(rng) - 0.5f) * 4.0f;
            break;
        case 4:
            pointOf(path[n - 1], static_cast<int>(rng() % 2), to);
            break;
        default:
            break;
        }
        for (int limit : limits) check(from, to, path, n, limit);
        check(from, to, path, n, 32); // again, from what was kept
        if (n > 3) {
            // Picks an inner polygon, from 1 to n - 2: with n = 4 that is 1 or 2. Both halves
            // below include it, since mid lies on it and must belong to the last polygon of one
            // and the first of the other.
            const int cut = 1 + static_cast<int>(rng() % static_cast<unsigned>(n - 2));
            float mid[3];
            pointOf(path[cut], static_cast<int>(rng() % 2), mid);
            check(mid, to, path + cut, n - cut, 32);
            check(from, mid, path, cut + 1, 32);
            // A broken corridor: Detour's partial answer.
            std::vector<dtPolyRef> broken(path, path + n);
            // Puts the last polygon in the place of an inner one, or the null ref 0 if the
            // corridor ends where it began.
            broken[static_cast<std::size_t>(cut)] = path[n - 1] == path[0] ? 0 : path[n - 1];
            check(from, to, broken.data(), n, 32);
        }
    }
    // Each completed trial makes at least 10 comparisons, so 3000 trials pass this floor only with
    // the extra ones from corridors longer than 3 polygons. The other floors keep the test from
    // passing on easy paths alone.
    EXPECT_GT(compared, 30000);
    EXPECT_GT(cornered, 5000);
    EXPECT_GT(truncated, 3000);
    EXPECT_GT(fallbacks, 100);
}

} // namespace
