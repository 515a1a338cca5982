// The player's first frame: profile load and starting crowd, by the stored starting size. A
// hand-edited size far past the formation slots costs no more than one that fills them.
#include <benchmark/benchmark.h>

#include <climits>

#include "crowd/member_template.h"
#include "match/game_manager.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "player/player_behaviour.h"
#include "rules/teams.h"
#include "world/spawn_manger.h"

using namespace throng;

namespace {

constexpr int kSlots = 240; // the arena's formation

void BM_PlayerFirstFrame(benchmark::State& state) {
    const int stored = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto ctx = Context::inMemory();
        ctx->store.setInt(kPlayerAmount.key, stored);
        auto scene = std::make_unique<Scene>(*ctx);
        scene->createObject(kSpawnManger).addComponent<SpawnManger>().enemyPrefab =
            memberTemplate(MemberData{});
        GameObject& leader = scene->createObject(kOurPlayer);
        auto& crowd = leader.addComponent<PlayerBehaviour>();
        crowd.followerAI = false;
        for (GameObject* slot : makeFormationSlots(*scene, leader, kSlots, 1.2f))
            crowd.followerTarget.push_back(slot);
        scene->birth();
        state.ResumeTiming();

        scene->tick(1.0f / 60.0f);
        benchmark::DoNotOptimize(GameManager::cAmount);

        state.PauseTiming();
        scene.reset();
        ctx.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlayerFirstFrame)->Arg(7)->Arg(kSlots)->Arg(INT_MAX)->Unit(benchmark::kMicrosecond);

} // namespace
