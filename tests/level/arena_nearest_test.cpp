#include <gtest/gtest.h>

#include <memory>

#include "level/arena_scene.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav_nearest_check.h"

using namespace throng;

namespace {

// The shipped arena's own mesh: the game's nearest-point search answers as Detour's, to the
// bit, for random boxes and for the world's searches (members' targets, snaps, samples).
TEST(ArenaNearest, TheGamesSearchAnswersAsDetourOnTheArenasMesh) {
    test::ArenaScene arena;
    NavMeshWorld& world = arena.world();
    ASSERT_TRUE(world.built());
    test::NearestCheck check(*world.detourMesh());
    ASSERT_TRUE(check.usable());
    test::NearestTally tally;
    check.many(NavMeshWorld::Impl{}.filter, 3, 30000, tally);
    EXPECT_GT(tally.ties, 50);
    EXPECT_GT(tally.over, 3000);
    EXPECT_GT(tally.offMesh, 3000);

    const std::shared_ptr<dtNavMesh> shared(world.detourMesh(), [](dtNavMesh*) {});
    NavMeshWorld::Impl withIndex, detourOnly;
    ASSERT_TRUE(withIndex.install(world.input(), shared));
    ASSERT_TRUE(detourOnly.install(world.input(), shared));
    detourOnly.nearIndex.clear();
    test::checkWorldSearches(withIndex, detourOnly, 21, 30000);
}

} // namespace
