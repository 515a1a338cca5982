#include <DetourNavMeshBuilder.h>
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_world_impl.h"
#include "platform/nav_nearest_check.h"
#include "platform/nav_surface_check.h"
#include "platform/nav_test_mesh.h"

using namespace throng;

namespace {

// A fine grid of n x n cells, some cut into two triangles, a few left out (holes the walk
// must go round), the ground sloping along x, some cells flagged 2 or 0 for the filters, every
// shared edge linked: long moves over it meet more polygons than Detour's walk keeps.
// `offMesh`: one link off the mesh as well.
std::shared_ptr<dtNavMesh> gridMesh(int n, bool offMesh = false) {
    std::vector<unsigned short> verts;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            verts.insert(verts.end(), {static_cast<unsigned short>(i * 4), static_cast<unsigned short>(i / 3),
                                       static_cast<unsigned short>(j * 4)});
    auto at = [&](int i, int j) { return static_cast<unsigned short>(i * (n + 1) + j); };
    const int nvp = 6;
    std::vector<std::vector<unsigned short>> cells;
    std::vector<unsigned short> flags;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if ((i * 7 + j * 3) % 23 == 5) continue; // a hole
            const unsigned short a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
            const unsigned short flag = (i * 5 + j) % 17 == 3 ? 2 : ((i + j * 11) % 29 == 7 ? 0 : 1);
            if ((i + j) % 3 == 0) {
                cells.push_back({a, b, c});
                flags.push_back(flag);
                cells.push_back({a, c, d});
                flags.push_back(1);
            } else {
                cells.push_back({a, b, c, d});
                flags.push_back(flag);
            }
        }
    // Every edge shared by two polygons links them.
    std::map<std::pair<unsigned short, unsigned short>, int> edgeOwner;
    for (std::size_t p = 0; p < cells.size(); ++p)
        for (std::size_t k = 0; k < cells[p].size(); ++k)
            edgeOwner[{cells[p][k], cells[p][(k + 1) % cells[p].size()]}] = static_cast<int>(p);
    std::vector<unsigned short> polys;
    for (const std::vector<unsigned short>& c : cells) {
        std::vector<unsigned short> row(2 * nvp, 0xffff);
        for (std::size_t k = 0; k < c.size(); ++k) {
            row[k] = c[k];
            auto other = edgeOwner.find({c[(k + 1) % c.size()], c[k]});
            if (other != edgeOwner.end()) row[nvp + k] = static_cast<unsigned short>(other->second);
        }
        polys.insert(polys.end(), row.begin(), row.end());
    }
    std::vector<unsigned char> areas(flags.size(), 63);

    dtNavMeshCreateParams params{};
    params.verts = verts.data();
    params.vertCount = static_cast<int>(verts.size() / 3);
    params.polys = polys.data();
    params.polyAreas = areas.data();
    params.polyFlags = flags.data();
    params.polyCount = static_cast<int>(flags.size());
    params.nvp = nvp;
    const float link[6] = {1.1f, 0.0f, 1.1f, 6.0f, 0.0f, 6.0f};
    const float linkRad = 0.5f;
    const unsigned short linkFlags = 1;
    const unsigned char linkArea = 63, linkDir = 1;
    const unsigned int linkId = 7;
    if (offMesh) {
        params.offMeshConVerts = link;
        params.offMeshConRad = &linkRad;
        params.offMeshConFlags = &linkFlags;
        params.offMeshConAreas = &linkArea;
        params.offMeshConDir = &linkDir;
        params.offMeshConUserID = &linkId;
        params.offMeshConCount = 1;
    }
    params.walkableHeight = 2.0f;
    params.walkableRadius = 0.5f;
    params.walkableClimb = 0.4f;
    params.bmin[0] = 0.0f, params.bmin[1] = 0.0f, params.bmin[2] = 0.0f;
    params.bmax[0] = static_cast<float>(n), params.bmax[1] = static_cast<float>(n) * 0.05f,
    params.bmax[2] = static_cast<float>(n);
    params.cs = 0.25f;
    params.ch = 0.15f;
    params.buildBvTree = true;
    return test::meshFromParams(params);
}

// Detour's walk against the game's on the fine grid, under three filters: shared edges and
// corners, holes, ends on corners and edges, starts beside their polygon, moves long enough to
// fill Detour's node pool, visited lists longer than their room.
TEST(NavSurface, MovesAsDetourOverSharedEdgesHolesAndLongWalks) {
    const std::shared_ptr<dtNavMesh> mesh = gridMesh(40);
    ASSERT_TRUE(mesh);
    test::SurfaceCheck check(*mesh);
    ASSERT_TRUE(check.usable());
    const dtQueryFilter filters[] = {dtQueryFilter{}, test::filterOf(1, 0), test::filterOf(0xffff, 2)};
    test::SurfaceTally tally;
    std::uint32_t seed = 3;
    for (const dtQueryFilter& f : filters) check.many(f, seed++, 20000, tally);
    EXPECT_GT(tally.reached, 10000);
    EXPECT_GT(tally.walled, 10000);
    EXPECT_GT(tally.far, 10000);
    EXPECT_GT(tally.clipped, 1000);
    EXPECT_GT(tally.poolFull, 100);
    EXPECT_EQ(tally.detour, 0);
    EXPECT_GT(check.farPoints(5, 3000), 300);

    // What Detour refuses or the layout does not hold goes to Detour, with its answer.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float a[3] = {1.5f, 0.0f, 1.5f}, b[3] = {3.0f, 0.0f, 2.0f}, bad[3] = {nan, 0.0f, 1.0f};
    const dtNavMesh& constMesh = *mesh;
    const dtPolyRef first = constMesh.getPolyRefBase(constMesh.getTile(0));
    for (dtPolyRef ref : {dtPolyRef{0}, first, first + 100000u, first ^ (1u << 20)}) {
        check.one(filters[0], ref, a, b, 16, tally);
        check.one(filters[0], ref, bad, b, 16, tally);
        check.one(filters[0], ref, a, bad, 16, tally);
        check.one(filters[0], ref, a, b, 0, tally);
    }
    EXPECT_GT(tally.detour, 10);

    // A link off the mesh is not laid out: such meshes stay with Detour.
    NavSurface linked;
    linked.build(gridMesh(8, true).get());
    EXPECT_FALSE(linked.usable());
}

// The same on a mesh Recast bakes from houses on a ground, and the world's slides with the
// game's walk against those through Detour alone.
TEST(NavSurface, MovesAsDetourOnABakedMesh) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    NavMeshWorld& world = NavMeshWorld::of(scene);
    ASSERT_TRUE(world.build(test::housesOnGround()));
    test::SurfaceCheck check(*world.detourMesh());
    ASSERT_TRUE(check.usable());
    test::SurfaceTally tally;
    check.many(NavMeshWorld::Impl{}.filter, 9, 30000, tally);
    EXPECT_GT(tally.far, 3000);
    EXPECT_GT(tally.walled, 3000);
    EXPECT_EQ(tally.detour, 0);
    EXPECT_GT(check.farPoints(4, 20000), 2000);

    const std::shared_ptr<dtNavMesh> shared(world.detourMesh(), [](dtNavMesh*) {});
    NavMeshWorld::Impl withSurface, detourOnly;
    ASSERT_TRUE(withSurface.install(test::housesOnGround(), shared));
    ASSERT_TRUE(detourOnly.install(test::housesOnGround(), shared));
    detourOnly.surface.clear();
    EXPECT_GT(test::checkWorldSlides(withSurface, detourOnly, 8, 20000), 400);
}

} // namespace
