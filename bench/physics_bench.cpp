// Cost of one physics step of crowd triggers: six teams in clumps, every member a trigger
// sphere, a member component hearing each contact, members shuffling a little every step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

using namespace throng;

namespace {

constexpr float kStep = 0.02f;
constexpr int kTeams = 6;

struct Listener : Component {
    int heard = 0;
    void onTriggerEnter(Collider&) override { ++heard; }
    void onTriggerStay(Collider&) override { ++heard; }
    void onTriggerExit(Collider&) override { ++heard; }
};

struct Crowds {
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    PhysicsWorld& world = PhysicsWorld::of(scene);
    std::vector<GameObject*> members;
    std::mt19937 rng{3};

    // About one member per 1.2 square units: members touch two or three neighbours each.
    explicit Crowds(int count) {
        const int perTeam = count / kTeams;
        const float clumpRadius = std::sqrt(perTeam * 1.2f / 3.14159f);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int t = 0; t < kTeams; ++t) {
            // Clumps on a ring, neighbours just overlapping so teams meet at the edges.
            const float a = 6.2831853f * t / kTeams;
            const Vec3 centre(std::cos(a) * clumpRadius * 1.9f, 0, std::sin(a) * clumpRadius * 1.9f);
            for (int i = 0; i < perTeam; ++i) {
                const float r = clumpRadius * std::sqrt(unit(rng)), phi = 6.2831853f * unit(rng);
                GameObject& go = scene.createObject("member");
                go.setLayer(8 + t);
                go.transform().setPosition(centre + Vec3(r * std::cos(phi), 0, r * std::sin(phi)));
                go.addComponent<Listener>();
                auto& c = go.addComponent<SphereCollider>();
                c.radius = 0.5f;
                c.isTrigger = true;
                members.push_back(&go);
            }
        }
        scene.birth();
        world.physicsStep(kStep);
    }

    void shuffle() {
        std::uniform_real_distribution<float> d(-0.05f, 0.05f);
        for (GameObject* go : members)
            go->transform().setPosition(go->transform().position() + Vec3(d(rng), 0, d(rng)));
    }
};

void BM_TriggerStep(benchmark::State& state) {
    Crowds crowds(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        crowds.shuffle();
        state.ResumeTiming();
        crowds.world.physicsStep(kStep);
    }
    state.counters["contacts"] = static_cast<double>(crowds.world.contactCount());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TriggerStep)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The same crowds standing still: pair finding and stay delivery only.
void BM_TriggerStepStill(benchmark::State& state) {
    Crowds crowds(static_cast<int>(state.range(0)));
    for (auto _ : state) crowds.world.physicsStep(kStep);
    state.counters["contacts"] = static_cast<double>(crowds.world.contactCount());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TriggerStepStill)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace
