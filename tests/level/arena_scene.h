#pragma once
// The shipped arena built into a scene of its own, for the tests that hold the navigation
// world's own searches and walks to Detour's on the real mesh.
#include <memory>

#include "level/level_builder.h"
#include "level/level_data.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_mesh.h"

namespace throng::test {

struct ArenaScene {
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};

    ArenaScene() {
        const LevelData level = loadLevelFile(defaultLevelFile());
        scene.setLevel(0, [&](Scene& s) { buildLevel(s, level); });
        scene.loadNow(0);
    }
    NavMeshWorld& world() { return NavMeshWorld::of(scene); }
};

} // namespace throng::test
