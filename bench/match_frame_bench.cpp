// The real game's frame: the shipped arena with every crowd topped up to its share of the
// total, and the headless bot match's speed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/headless.h"
#include "arena_match.h"
#include "level/level_builder.h"
#include "level/levels_folder.h"
#include "match/counter.h"
#include "match/game_manager.h"
#include "opponents/ai.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/input/joystick.h"
#include "platform/physics/physics_world.h"
#include "player/player_behaviour.h"
#include "rules/teams.h"
#include "world/spawn_manger.h"

using namespace throng;
using bench::ArenaMatch;
using bench::kFrame;

namespace {

// One frame of the arena at every crowd size, each member with a slot of its own. Per-member
// cost is the median frame over the members; memory is the heap the match holds (measured
// around its build and fall-in), per member, beside the process's resident set.
void BM_MatchFrame(benchmark::State& state) {
    const double heapBefore = bench::heapBytes();
    ArenaMatch match(static_cast<int>(state.range(0)), 5, static_cast<int>(state.range(1)));
    for (int f = 0; f < 120; ++f) match.scene.tick(kFrame); // two seconds to fall in
    const double heapAfter = bench::heapBytes();
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        match.scene.tick(kFrame);
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    const double members = static_cast<double>(match.members());
    const double median = ms[ms.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["members"] = members;
    state.counters["us_per_member"] = median * 1000.0 / std::max(members, 1.0);
    state.counters["unslotted"] = static_cast<double>(match.unslotted);
    state.counters["rss_mb"] = bench::residentBytes() / (1024.0 * 1024.0);
    state.counters["kb_per_member"] = (heapAfter - heapBefore) / 1024.0 / std::max(members, 1.0);
    int rivals = 0;
    for (const auto& rival : GameManager::instance->enemyControls) rivals += rival->gameObject().activeSelf();
    state.counters["rivals_left"] = rivals;
    state.counters["contacts"] = static_cast<double>(PhysicsWorld::of(match.scene).contactCount());
}
BENCHMARK(BM_MatchFrame)
    ->ArgNames({"members", "threads"})
    ->Args({1000, 1})
    ->Args({4000, 1})
    ->Args({8000, 1})
    ->Args({16000, 1})
    ->Args({4000, 4})
    ->Args({16000, 4})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

// The frames of whole bot matches of the arena, without the level's load: game seconds
// simulated per wall-clock second.
void BM_BotMatchFrames(benchmark::State& state) {
    double gameSeconds = 0.0, wallSeconds = 0.0;
    std::uint64_t seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        ArenaMatch match(0, seed++);
        const Counter& clock = *GameManager::instance->gameClock;
        const double start = match.scene.time().time;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        while (clock._myTime > 0 && match.scene.time().time < match.level.matchSeconds + 5.0)
            match.scene.tick(kFrame);
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        gameSeconds += match.scene.time().time - start;
    }
    state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
    state.counters["game_s_per_wall_s"] = gameSeconds / wallSeconds;
}
BENCHMARK(BM_BotMatchFrames)->Iterations(8)->Unit(benchmark::kMillisecond);

// The stress level's whole match (313 houses on a 150-unit map, crowds of about 1 500 by the
// end) played by the bot on one thread: every frame timed, so the peak frames show.
void BM_StressMatchFrames(benchmark::State& state) {
    std::vector<double> ms;
    double gameSeconds = 0.0, wallSeconds = 0.0;
    std::uint64_t seed = 1;
    std::size_t peakMembers = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ArenaMatch match(0, seed++, 1, levelsFolder() / "stress.json");
        const Counter& clock = *GameManager::instance->gameClock;
        const double start = match.scene.time().time;
        state.ResumeTiming();
        while (clock._myTime > 0 && match.scene.time().time < match.level.matchSeconds + 5.0) {
            const auto t0 = std::chrono::steady_clock::now();
            match.scene.tick(kFrame);
            const double took =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            ms.push_back(took);
            wallSeconds += took / 1000.0;
            if (ms.size() % 60 == 0) {
                state.PauseTiming();
                peakMembers = std::max(peakMembers, match.members());
                state.ResumeTiming();
            }
        }
        gameSeconds += match.scene.time().time - start;
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
    state.counters["members_peak"] = static_cast<double>(peakMembers);
    state.counters["game_s_per_wall_s"] = gameSeconds / wallSeconds;
}
BENCHMARK(BM_StressMatchFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

// Whole headless bot matches, as `throng --headless --bot` plays them, level load and profile
// writes included: game seconds simulated per wall-clock second.
void BM_HeadlessBotMatch(benchmark::State& state) {
    const std::filesystem::path profile =
        std::filesystem::temp_directory_path() / ("throng_bench_" + std::to_string(::getpid()));
    double gameSeconds = 0.0, wallSeconds = 0.0;
    std::uint64_t seed = 1;
    for (auto _ : state) {
        std::filesystem::remove_all(profile);
        Options options;
        options.headless = options.bot = true;
        options.seed = seed++;
        options.profile = profile;
        std::ostringstream out, err;
        const auto t0 = std::chrono::steady_clock::now();
        const HeadlessRun run = playHeadless(options, out, err);
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        gameSeconds += run.seconds;
    }
    std::filesystem::remove_all(profile);
    state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
    state.counters["game_s_per_wall_s"] = gameSeconds / wallSeconds;
}
BENCHMARK(BM_HeadlessBotMatch)->Iterations(8)->Unit(benchmark::kMillisecond);

} // namespace
