// The navigation step's share of the real arena's frame (BM_MatchFrame's match: every crowd
// topped up to its share, a slot for each member): two scene systems, just before and just
// after the navigation world, read the clock around its step, so the rest of the frame runs as
// usual but is not counted. The short run is for counting instructions under callgrind, where
// 600 frames take too long.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "arena_match.h"
#include "platform/core/system.h"
#include "platform/nav/nav_mesh.h"

using namespace throng;
using bench::ArenaMatch;
using bench::kFrame;

namespace {

struct StepClock {
    std::chrono::steady_clock::time_point t0;
    std::vector<double> ms; // per step
    const NavMeshWorld* nav = nullptr;
    double steps = 0.0, members = 0.0, candidates = 0.0;
};

struct BeforeNav : SceneSystem {
    StepClock& clock;
    explicit BeforeNav(StepClock& c) : clock(c) {}
    int order() const override { return 49; }
    void physicsStep(float) override { clock.t0 = std::chrono::steady_clock::now(); }
};

struct AfterNav : SceneSystem {
    StepClock& clock;
    explicit AfterNav(StepClock& c) : clock(c) {}
    int order() const override { return 51; }
    void physicsStep(float) override {
        const auto t1 = std::chrono::steady_clock::now();
        clock.ms.push_back(std::chrono::duration<double, std::milli>(t1 - clock.t0).count());
        const NavMeshWorld::FollowCounts c = clock.nav->followCounts();
        clock.steps += 1.0;
        clock.members += static_cast<double>(c.members);
        clock.candidates += static_cast<double>(c.candidates);
    }
};

// The frames measured, apart, so that callgrind can count them alone
// (--toggle-collect='*measuredFrame*').
[[gnu::noinline]] void measuredFrame(Scene& scene) {
    scene.tick(kFrame);
}

// The navigation step's time (median and p95) and the neighbour candidates each member went
// through.
void BM_ArenaSteering(benchmark::State& state) {
    ArenaMatch match(static_cast<int>(state.range(0)), 5, static_cast<int>(state.range(1)));
    StepClock clock;
    clock.nav = &NavMeshWorld::of(match.scene);
    match.scene.addSystem<BeforeNav>(clock);
    match.scene.addSystem<AfterNav>(clock);
    for (int f = 0; f < 120; ++f) match.scene.tick(kFrame); // the same fall-in as the match
    clock.steps = clock.members = clock.candidates = 0.0;
    clock.ms.clear();
    for (auto _ : state) measuredFrame(match.scene);
    std::vector<double>& ms = clock.ms;
    std::sort(ms.begin(), ms.end());
    const double perStep = clock.members / std::max(clock.steps, 1.0); // members steered a step
    const double median = ms[ms.size() / 2];
    // Per navigation step of 1/50 s (a frame of 1/60 s holds 0.83 of them on average).
    state.counters["step_median_ms"] = median;
    state.counters["step_p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["members"] = perStep;
    state.counters["us_per_member_step"] = median * 1000.0 / std::max(perStep, 1.0);
    state.counters["candidates_per_member"] = clock.candidates / std::max(clock.members, 1.0);
}
BENCHMARK(BM_ArenaSteering)
    ->ArgNames({"members", "threads"})
    ->Args({4000, 1})
    ->Args({16000, 1})
    ->Args({4000, 4})
    ->Args({16000, 4})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArenaSteering)
    ->Name("BM_ArenaSteeringShort")
    ->ArgNames({"members", "threads"})
    ->Args({4000, 1})
    ->Args({16000, 1})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

} // namespace
