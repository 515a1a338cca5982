// The real game's frame (the arena of arena_match.h) and the headless bot match's speed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/bot_pilot.h"
#include "app/headless.h"
#include "arena_match.h"
#include "level/level_builder.h"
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
using throng::bench::ArenaMatch;
using throng::bench::kFrame;

namespace {

void BM_MatchFrame(benchmark::State& state) {
    ArenaMatch match(static_cast<int>(state.range(0)), 5);
    for (int f = 0; f < 120; ++f) match.scene.tick(kFrame); // two seconds to fall in
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        match.scene.tick(kFrame);
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["members"] = static_cast<double>(match.members());
    int rivals = 0;
    for (const auto& rival : GameManager::instance->enemyControls) rivals += rival->gameObject().activeSelf();
    state.counters["rivals_left"] = rivals;
    state.counters["contacts"] = static_cast<double>(PhysicsWorld::of(match.scene).contactCount());
}
BENCHMARK(BM_MatchFrame)->Arg(1000)->Arg(4000)->Iterations(600)->Unit(benchmark::kMillisecond);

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
