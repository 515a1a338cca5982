// The trigger pass alone on the real arena's members: the match falls in for two seconds and
// is then held still, and each iteration runs the physics step again on the same positions.
// It measures the proxies, the pair search and the merge with the pairs of the step before;
// as nobody moves, every pair stays, so it leaves out the enters and exits and their delivery
// (those are in BM_MatchFrame).
#include <benchmark/benchmark.h>

#include "arena_match.h"
#include "platform/physics/physics_world.h"

using namespace throng;
using bench::ArenaMatch;
using bench::kFrame;

namespace {

void BM_TriggerPassArena(benchmark::State& state) {
    ArenaMatch match(static_cast<int>(state.range(0)), 5, static_cast<int>(state.range(1)));
    for (int f = 0; f < 120; ++f) match.scene.tick(kFrame);
    PhysicsWorld& physics = PhysicsWorld::of(match.scene);
    physics.physicsStep(0.0f); // the pairs of this position, then only stays
    for (auto _ : state) physics.physicsStep(0.0f);
    state.counters["colliders"] = static_cast<double>(physics.colliderCount());
    state.counters["contacts"] = static_cast<double>(physics.contactCount());
}
BENCHMARK(BM_TriggerPassArena)
    ->ArgNames({"members", "threads"})
    ->Args({4000, 1})
    ->Args({16000, 1})
    ->Args({16000, 4})
    ->Unit(benchmark::kMillisecond);

} // namespace
