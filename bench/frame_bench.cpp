// Cost of the frame loop itself and of the tag index, next to nothing the game does.
#include <benchmark/benchmark.h>

#include "platform/core/context.h"
#include "platform/core/scene.h"

using namespace throng;

namespace {

struct Idle : Component {};

void fill(Scene& scene, int objects, int tagged) {
    for (int i = 0; i < objects; ++i) {
        GameObject& go = scene.createObject("object");
        go.addComponent<Idle>();
        if (i % (objects / tagged) == 0) go.setTag("PlayerTeam");
    }
    scene.birth();
}

void BM_FrameOfIdleScene(benchmark::State& state) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    fill(scene, static_cast<int>(state.range(0)), 1000);
    scene.tick(1.0f / 60.0f);
    for (auto _ : state) scene.tick(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameOfIdleScene)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TagSearch(benchmark::State& state) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    fill(scene, 10000, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (GameObject* go : scene.findWithTag("PlayerTeam")) sum += go->id();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_TagSearch)->Arg(1000)->Unit(benchmark::kMicrosecond);

// What a conversion costs the index: one member leaves one team's list and joins another's.
void BM_Retag(benchmark::State& state) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    fill(scene, 10000, 1000);
    GameObject* member = scene.findWithTag("PlayerTeam")[500];
    bool red = false;
    for (auto _ : state) {
        member->setTag(red ? "PlayerTeam" : "RedTeam");
        red = !red;
    }
}
BENCHMARK(BM_Retag);

} // namespace
