// The trigger pass of bench/trigger_pass_bench.cpp a fixed number of times, for counting
// instructions (callgrind): the same work on every build, whatever the host's speed. Two
// seconds of the arena's match, then 100 or 300 steps on the held positions.
#include <benchmark/benchmark.h>

#include "arena_match.h"
#include "platform/physics/physics_world.h"

using namespace throng;
using bench::ArenaMatch;
using bench::kFrame;

namespace {

void BM_TriggerPassCount(benchmark::State& state) {
    ArenaMatch match(static_cast<int>(state.range(0)), 5, static_cast<int>(state.range(1)));
    for (int f = 0; f < 120; ++f) match.scene.tick(kFrame);
    PhysicsWorld& physics = PhysicsWorld::of(match.scene);
    physics.physicsStep(0.0f);
    for (auto _ : state) physics.physicsStep(0.0f);
    state.counters["contacts"] = static_cast<double>(physics.contactCount());
}
BENCHMARK(BM_TriggerPassCount)
    ->ArgNames({"members", "threads"})
    ->Args({4000, 1})
    ->Args({16000, 1})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);
// Three times the steps: the difference of the two runs' counts is that of 200 steps alone,
// without the setup's.
BENCHMARK(BM_TriggerPassCount)
    ->ArgNames({"members", "threads"})
    ->Args({4000, 1})
    ->Args({16000, 1})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

} // namespace
