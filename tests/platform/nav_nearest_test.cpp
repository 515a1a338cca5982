#include <DetourNavMeshBuilder.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_world_impl.h"
#include "platform/nav_nearest_check.h"
#include "platform/nav_test_mesh.h"

using namespace throng;

namespace {

// A 4 x 3 grid of 2-unit cells, every other one cut into two triangles along a diagonal, its
// last column raised a little, and a platform 0.8 above the ground (twice the climb) over a
// part of it: polygons share edges and corners, and points between the two levels are as
// near to one as to the other. Flags differ for the filters: 1 mostly, 2, 3 and 0 (never met).
std::shared_ptr<dtNavMesh> fixtureMesh(bool bvTree = true) {
    std::vector<unsigned short> verts;
    auto vert = [&](int x, int y, int z) {
        verts.insert(verts.end(), {static_cast<unsigned short>(x), static_cast<unsigned short>(y),
                                   static_cast<unsigned short>(z)});
        return static_cast<unsigned short>(verts.size() / 3 - 1);
    };
    unsigned short grid[5][4];
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) grid[i][j] = vert(i * 8, i == 4 ? 2 : 0, j * 8);
    const int nvp = 6;
    std::vector<unsigned short> polys;
    std::vector<unsigned char> areas;
    std::vector<unsigned short> flags;
    auto poly = [&](std::vector<unsigned short> corners, unsigned short flag) {
        corners.resize(nvp, 0xffff);
        polys.insert(polys.end(), corners.begin(), corners.end());
        polys.insert(polys.end(), nvp, 0xffff); // no links: the searches here never walk
        areas.push_back(static_cast<unsigned char>(flag == 2 ? 5 : 63));
        flags.push_back(flag);
    };
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            const unsigned short a = grid[i][j], b = grid[i][j + 1], c = grid[i + 1][j + 1],
                                 d = grid[i + 1][j];
            const unsigned short flag = (i == 1 && j == 1)   ? 2
                                        : (i == 2 && j == 0) ? 3
                                        : (i == 3 && j == 2) ? 0
                                                             : 1;
            if ((i + j) % 2) {
                poly({a, b, c}, flag);
                poly({a, c, d}, 1);
            } else {
                poly({a, b, c, d}, flag);
            }
        }
    const unsigned short p0 = vert(4, 8, 4), p1 = vert(4, 8, 14), p2 = vert(14, 8, 14), p3 = vert(14, 8, 4);
    poly({p0, p1, p2, p3}, 1);

    dtNavMeshCreateParams params{};
    params.verts = verts.data();
    params.vertCount = static_cast<int>(verts.size() / 3);
    params.polys = polys.data();
    params.polyAreas = areas.data();
    params.polyFlags = flags.data();
    params.polyCount = static_cast<int>(flags.size());
    params.nvp = nvp;
    params.walkableHeight = 2.0f;
    params.walkableRadius = 0.5f;
    params.walkableClimb = 0.4f;
    params.bmin[0] = -1.0f, params.bmin[1] = 0.0f, params.bmin[2] = 2.0f;
    params.bmax[0] = 7.0f, params.bmax[1] = 1.0f, params.bmax[2] = 8.0f;
    params.cs = 0.25f;
    params.ch = 0.1f;
    params.buildBvTree = bvTree;
    return test::meshFromParams(params);
}

// Detour's findNearestPoly, its polygons met and its ranking, against the game's search, on the
// fixture under the world's filter and two others, including the boxes Detour refuses.
TEST(NavNearestIndex, AnswersAsDetourOnSharedEdgesAndCornersAndBetweenLevels) {
    const std::shared_ptr<dtNavMesh> mesh = fixtureMesh();
    ASSERT_TRUE(mesh);
    test::NearestCheck check(*mesh);
    ASSERT_TRUE(check.usable());
    const dtQueryFilter filters[] = {dtQueryFilter{}, test::filterOf(1, 0), test::filterOf(0xffff, 2)};
    test::NearestTally tally;
    std::uint32_t seed = 11;
    for (const dtQueryFilter& f : filters) {
        check.many(f, seed++, 6000, tally);
        // Right between the two levels, at a shared corner, on a shared edge, inside the hole.
        const float points[][3] = {{1.0f, 0.4f, 4.0f},  {1.5f, 0.4f, 5.0f}, {3.0f, 0.0f, 4.0f},
                                   {3.0f, -2.0f, 6.0f}, {0.0f, 0.0f, 5.0f}, {-3.0f, 0.0f, 2.0f}};
        const float half[] = {2.0f, 4.0f, 2.0f};
        for (const auto& p : points) check.one(f, p, half, tally);
        const float nan = std::numeric_limits<float>::quiet_NaN(),
                    inf = std::numeric_limits<float>::infinity();
        const float badCentre[] = {nan, 0.0f, 4.0f}, badHalf[] = {2.0f, inf, 2.0f},
                    fine[] = {1.0f, 0.0f, 4.0f};
        check.one(f, badCentre, half, tally);
        check.one(f, fine, badHalf, tally);
    }
    // Boxes meeting more polygons than the search keeps at hand go to Detour's own search.
    check.limitCandidates(2);
    check.many(filters[0], seed, 2000, tally);
    EXPECT_GT(tally.ties, 500);
    EXPECT_GT(tally.over, 1000);
    EXPECT_GT(tally.offMesh, 1000);
    EXPECT_GT(tally.quantised, 1000);
    EXPECT_GT(tally.queries - tally.found, 500);

    // Without a tree Detour walks the polygons in another way: the world keeps to Detour's search.
    NavNearestIndex plain;
    plain.build(fixtureMesh(false).get());
    EXPECT_FALSE(plain.usable());
}

// The same on a mesh Recast bakes from houses on a ground, and the world's searches through
// the index against its searches through Detour alone.
TEST(NavNearestIndex, AnswersAsDetourOnABakedMeshForTheWorldsSearches) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    NavMeshWorld& world = NavMeshWorld::of(scene);
    const NavBuildInput in = test::housesOnGround();
    ASSERT_TRUE(world.build(in));
    test::NearestCheck check(*world.detourMesh());
    ASSERT_TRUE(check.usable());
    test::NearestTally tally;
    check.many(NavMeshWorld::Impl{}.filter, 5, 20000, tally);
    EXPECT_GT(tally.ties, 50);
    EXPECT_GT(tally.over, 2000);
    EXPECT_GT(tally.offMesh, 2000);

    const std::shared_ptr<dtNavMesh> shared(world.detourMesh(), [](dtNavMesh*) {});
    NavMeshWorld::Impl withIndex, detourOnly;
    ASSERT_TRUE(withIndex.install(in, shared));
    ASSERT_TRUE(detourOnly.install(in, shared));
    detourOnly.nearIndex.clear();
    test::checkWorldSearches(withIndex, detourOnly, 9, 20000);
    withIndex.nearIndex.limitCandidates(3);
    test::checkWorldSearches(withIndex, detourOnly, 10, 5000);
}

} // namespace
