// The trigger pass of bench/trigger_pass_bench.cpp (the arena's members held still after two
// seconds of the match, the physics step run again on the same positions) with the search's
// candidate tests four at a time and eight at a time, in one process on the same work. Both
// find the same pairs (the contacts counter); `lanes` says which ran (4 where the processor
// has no AVX, whatever was asked).
#include <benchmark/benchmark.h>

#include "arena_match.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/trigger_grid.h"

using namespace throng;
using bench::ArenaMatch;
using bench::kFrame;

namespace {

void BM_TriggerLanes(benchmark::State& state) {
    ArenaMatch match(static_cast<int>(state.range(0)), 5, static_cast<int>(state.range(1)));
    for (int f = 0; f < 120; ++f) match.scene.tick(kFrame);
    PhysicsWorld& physics = PhysicsWorld::of(match.scene);
    TriggerGrid::setWideLanes(state.range(2) == 8);
    physics.physicsStep(0.0f); // the pairs of this position, then only stays
    for (auto _ : state) physics.physicsStep(0.0f);
    state.counters["lanes"] = TriggerGrid::wideLanes() ? 8.0 : 4.0;
    state.counters["contacts"] = static_cast<double>(physics.contactCount());
    TriggerGrid::setWideLanes(true);
}
BENCHMARK(BM_TriggerLanes)
    ->ArgNames({"members", "threads", "lanes"})
    ->Args({4000, 1, 4})
    ->Args({4000, 1, 8})
    ->Args({16000, 1, 4})
    ->Args({16000, 1, 8})
    ->Args({16000, 4, 4})
    ->Args({16000, 4, 8})
    ->Unit(benchmark::kMillisecond);

} // namespace
