// The physics step with its trigger events, on the real arena's members: the match falls in
// for two seconds, two frames' positions are kept, and each iteration puts every object at
// one of the two (in turn, on the match's workers, as the navigation step would write them)
// and runs the physics step alone: proxies, pair search, merge and the delivery of the
// enters and exits between the two frames to the game's own components. Only the step is
// timed; the components' frame steps (and so their sequences) do not run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "arena_match.h"
#include "platform/core/context.h"
#include "platform/core/worker_pool.h"
#include "platform/physics/physics_world.h"

using namespace throng;
using bench::ArenaMatch;
using bench::kFrame;

namespace {

void BM_TriggerDeliveryArena(benchmark::State& state) {
    ArenaMatch match(static_cast<int>(state.range(0)), 5, static_cast<int>(state.range(1)));
    for (int f = 0; f < 120; ++f) match.scene.tick(kFrame);
    std::vector<Transform*> roots;
    for (const auto& go : match.scene.objects())
        if (go && !go->transform().parent()) roots.push_back(&go->transform());
    auto positions = [&] {
        std::vector<Vec3> at(roots.size());
        for (std::size_t i = 0; i < roots.size(); ++i) at[i] = roots[i]->position();
        return at;
    };
    const std::vector<Vec3> first = positions();
    match.scene.tick(kFrame);
    const std::vector<Vec3> second = positions();
    PhysicsWorld& physics = PhysicsWorld::of(match.scene);
    WorkerPool* pool = match.ctx->workers.get();
    auto place = [&](const std::vector<Vec3>& at) {
        auto put = [&](int, std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) roots[i]->setPosition(at[i]);
        };
        if (pool && pool->size() > 1)
            pool->runBlocks(roots.size(), 256, put);
        else
            put(0, 0, roots.size());
    };
    std::vector<double> ms;
    bool odd = false;
    for (auto _ : state) {
        place(odd ? second : first);
        odd = !odd;
        const auto t0 = std::chrono::steady_clock::now();
        physics.physicsStep(kFrame);
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["contacts"] = static_cast<double>(physics.contactCount());
}
BENCHMARK(BM_TriggerDeliveryArena)
    ->ArgNames({"members", "threads"})
    ->Args({16000, 1})
    ->Args({16000, 4})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

} // namespace
