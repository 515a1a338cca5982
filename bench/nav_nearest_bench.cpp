// Nearest-point searches on the shipped arena's mesh: the game's own search against Detour's
// findNearestPoly, in one process, on the same searches, with how many answers agree to the bit.
//
// The searches are those of formation slots walking across the houses' footprints, where a
// slot lies off the mesh and its member's target is looked for every step: made as the follow
// steering's retargeting makes them (a small box round the slot first, as wide across as the
// last target was far, then the full box), or as plain snaps in the full box. What the
// retargeting does before a search (the in-polygon test, the slide) is left out.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "level/level_builder.h"
#include "level/level_data.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_world_impl.h"

using namespace throng;

namespace {

struct Search {
    Vec3 at;
    float near; // 0: no small box first
    dtPolyRef ref, snapRef;
    Vec3 found, snapFound; // Detour's answers
};

struct ArenaSearches {
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    NavMeshWorld::Impl withIndex, detourOnly;
    Vec3 ext;
    std::vector<Search> searches;

    ArenaSearches() {
        const LevelData level = loadLevelFile(defaultLevelFile());
        scene.setLevel(0, [&](Scene& s) { buildLevel(s, level); });
        scene.loadNow(0);
        NavMeshWorld& world = NavMeshWorld::of(scene);
        const std::shared_ptr<dtNavMesh> shared(world.detourMesh(), [](dtNavMesh*) {});
        withIndex.install(world.input(), shared);
        detourOnly.install(world.input(), shared);
        detourOnly.nearIndex.clear();
        ext = Vec3(withIndex.snapExtent, std::max(withIndex.snapExtent, world.input().agentHeight * 2.0f),
                   withIndex.snapExtent);
        // Slots crossing every footprint along lines at several angles and offsets, a tenth of
        // a unit a step (a member's slot at running pace), the target kept as the steering does.
        for (const NavBox& box : world.input().obstacles)
            for (int line = 0; line < 12; ++line) {
                const float ang = 0.52f * static_cast<float>(line);
                const float off = (static_cast<float>(line % 5) - 2.0f) * 0.45f * box.halfExtents.x;
                const Vec3 dir(std::cos(ang), 0.0f, std::sin(ang)), side(-dir.z, 0.0f, dir.x);
                const float reach = 1.5f * std::max(box.halfExtents.x, box.halfExtents.z) + 1.0f;
                bool valid = false;
                Vec3 target(0.0f);
                for (float t = -reach; t <= reach; t += 0.1f) {
                    const Vec3 d =
                        Vec3(box.center.x, world.input().groundMin.y, box.center.z) + dir * t + side * off;
                    const float near = valid ? 1.05f * glm::length(d - target) + 0.1f : 0.0f;
                    dtPolyRef ref = 0;
                    Vec3 at;
                    if (!detourOnly.nearestWithin(d, ext, near, ref, at)) continue;
                    const float gx = at.x - d.x, gz = at.z - d.z;
                    dtPolyRef snapRef = 0;
                    Vec3 snapAt(0.0f);
                    detourOnly.nearest(d, ext, snapRef, snapAt);
                    if (gx * gx + gz * gz > 1e-6f)
                        searches.push_back({d, near, ref, snapRef, at, snapAt}); // off the mesh
                    target = at;
                    valid = true;
                }
            }
    }
};

ArenaSearches& arena() {
    static ArenaSearches a;
    return a;
}

// Arg 0: 0 the steering's searches (small box first), 1 plain snaps; arg 1: 0 Detour, 1 ours.
void BM_ArenaNearest(benchmark::State& state) {
    ArenaSearches& a = arena();
    const bool snaps = state.range(0) == 1;
    const NavMeshWorld::Impl& impl = state.range(1) == 1 ? a.withIndex : a.detourOnly;
    std::size_t same = 0, total = 0;
    for (auto _ : state) {
        for (const Search& s : a.searches) {
            dtPolyRef ref = 0;
            Vec3 at;
            const bool ok =
                snaps ? impl.nearest(s.at, a.ext, ref, at) : impl.nearestWithin(s.at, a.ext, s.near, ref, at);
            benchmark::DoNotOptimize(at);
            const dtPolyRef want = snaps ? s.snapRef : s.ref;
            same += ok && ref == want && std::memcmp(&at, snaps ? &s.snapFound : &s.found, sizeof at) == 0;
            total += 1;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(total));
    state.counters["searches"] = static_cast<double>(a.searches.size());
    state.counters["agree"] = static_cast<double>(same) / static_cast<double>(total);
    state.SetLabel(std::string(snaps ? "snaps, " : "member targets, ") +
                   (state.range(1) == 1 ? "the game's search" : "Detour's findNearestPoly"));
}
BENCHMARK(BM_ArenaNearest)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
