#include <gtest/gtest.h>

#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_mesh.h"

using namespace throng;

namespace {

// Every match of a level builds the same mesh, which is baked once and reused; another level's
// ground or boxes must still give a mesh of their own.
TEST(NavMeshBuild, ARebuiltLevelReusesItsMeshAndAnotherLevelGetsItsOwn) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    NavMeshWorld& world = NavMeshWorld::of(scene);
    NavBuildInput open;
    open.groundMin = {-20, 0, -20};
    open.groundMax = {20, 0, 20};
    NavBuildInput walled = open;
    walled.obstacles.push_back({{0, 1, 0}, {4, 1, 4}});

    auto walkableAtCentre = [&] {
        Vec3 at;
        return world.samplePosition({0, 0, 0}, 0.5f, at);
    };
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(world.build(open));
        EXPECT_TRUE(walkableAtCentre()) << round;
        ASSERT_TRUE(world.build(walled));
        EXPECT_FALSE(walkableAtCentre()) << round;
    }
    // A failed build leaves no mesh behind, and the next good one still builds.
    NavBuildInput narrow = open;
    narrow.groundMax = {-19.9f, 0, 20};
    EXPECT_FALSE(world.build(narrow));
    EXPECT_FALSE(world.built());
    ASSERT_TRUE(world.build(open));
    EXPECT_TRUE(walkableAtCentre());
}

} // namespace
