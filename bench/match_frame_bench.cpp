// The real game's frame: the shipped arena as the level builder makes it (houses, the player's
// leader steered by the bot, five rival leaders with their controllers and state machines),
// every crowd topped up to its share of the total, and the headless bot match's speed.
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

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct ArenaMatch {
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    LevelData level = loadLevelFile(defaultLevelFile());

    // total 0: the level's own starting crowds and its own clock.
    ArenaMatch(int total, std::uint64_t seed) {
        ctx->random.reseed(seed);
        if (total > 0) {
            level.matchSeconds = 100000; // the clock never ends a measurement
            level.playerSlots =
                std::max(level.playerSlots, total); // a slot for every member, whichever crowd wins
        }
        scene.setLevel(0, [this](Scene& s) {
            const BuiltLevel built = buildLevel(s, level);
            auto& bot = s.createObject("BotPilot").addComponent<BotPilot>();
            bot.stick = built.stick;
            bot.leader = &built.player->transform();
            bot.mapMin = level.mapMin;
            bot.mapMax = level.mapMax;
        });
        scene.loadNow(0);
        scene.tick(kFrame);
        GameManager& manager = *GameManager::instance;
        manager.GameStart();

        // Every team topped up to its share, member i at slot i (past the last slot, round again).
        SpawnManger& spawner = *scene.find(kSpawnManger)->getComponent<SpawnManger>();
        const int share = total / 6; // nothing to add for total 0
        auto topUp = [&](const std::string& tag, const std::vector<Ref<GameObject>>& slots,
                         const TextureRef& look) {
            for (int i = static_cast<int>(scene.countWithTag(tag)); i < share; ++i)
                spawner.SpawnAi(slots[static_cast<std::size_t>(i) % slots.size()].get(), look, tag);
        };
        PlayerBehaviour& player = *manager.playerAiControl;
        topUp(kPlayerTeam, player.followerTarget, player.myTexture);
        for (const auto& rival : manager.enemyControls)
            topUp(rival->teamTag, rival->followerTarget, rival->myTexture);
    }

    std::size_t members() const {
        std::size_t n = scene.countWithTag(kPlayerTeam);
        for (const auto& rival : GameManager::instance->enemyControls)
            n += scene.countWithTag(rival->teamTag);
        return n;
    }
};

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
