#include <gtest/gtest.h>

#include <memory>

#include "level/arena_scene.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_world_impl.h"
#include "platform/nav_surface_check.h"

using namespace throng;

namespace {

// The shipped arena's own mesh: the game's walk over the surface answers as Detour's, to the
// bit, for random moves from and to its polygons, corners and edges, near and far.
TEST(ArenaSurface, TheGamesWalkMovesAsDetourOnTheArenasMesh) {
    test::ArenaScene arena;
    NavMeshWorld& world = arena.world();
    ASSERT_TRUE(world.built());
    test::SurfaceCheck check(*world.detourMesh());
    ASSERT_TRUE(check.usable());
    test::SurfaceTally tally;
    check.many(NavMeshWorld::Impl{}.filter, 17, 40000, tally);
    EXPECT_GT(tally.far, 5000);
    EXPECT_GT(tally.walled, 5000);
    EXPECT_GT(tally.reached, 5000);
    EXPECT_EQ(tally.detour, 0);
    EXPECT_GT(check.farPoints(18, 40000), 1000);

    const std::shared_ptr<dtNavMesh> shared(world.detourMesh(), [](dtNavMesh*) {});
    NavMeshWorld::Impl withSurface, detourOnly;
    ASSERT_TRUE(withSurface.install(world.input(), shared));
    ASSERT_TRUE(detourOnly.install(world.input(), shared));
    detourOnly.surface.clear();
    EXPECT_GT(test::checkWorldSlides(withSurface, detourOnly, 19, 40000), 500);
}

} // namespace
