// The houses' share of a physics step: 40 checkpoint houses (or 10), each asking the step's search
// of the player's crowd for its nearest eligible member (the first ask does the search), then
// running its capture or production step. The crowd stands in a round formation as the leader
// keeps it, somewhere among the houses.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "crowd/follower.h"
#include "crowd/member_template.h"
#include "houses/enemy_capture.h"
#include "houses/house_builder.h"
#include "houses/nearest_member.h"
#include "houses/player_capture.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/physics/physics_world.h"
#include "player/player_behaviour.h"
#include "rules/teams.h"
#include "world/spawn_manger.h"

using namespace throng;

namespace {

struct HouseField {
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    std::vector<PlayerCapture*> players;
    std::vector<EnemyCapture*> enemies;

    HouseField(int houses, int crowdSize, Vec3 crowdCentre) {
        PhysicsWorld::of(scene);
        GameObject& spawnerObject = scene.createObject(kSpawnManger);
        auto& spawner = spawnerObject.addComponent<SpawnManger>();
        spawner.enemyPrefab = memberTemplate(MemberData{});
        GameObject& leader = scene.createObject(kOurPlayer);
        leader.setTag(kPTeamMaster);
        leader.transform().setPosition(crowdCentre);
        auto& crowd = leader.addComponent<PlayerBehaviour>();
        crowd.followerAI = false; // count only: the steering is not what is measured here

        const HouseKit kit = houseKit(HouseListData{}, {}, crowd, spawner.enemyPrefab);
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(houses))));
        for (int i = 0; i < houses; ++i) {
            CheckpointHouseData data;
            data.position = Vec3(-45.0f + 90.0f * (i % side) / (side - 1), 0.0f,
                                 -45.0f + 90.0f * (i / side) / (side - 1));
            GameObject& h = buildCheckpointHouse(scene, data, kit, "CheckPoint" + std::to_string(i));
            players.push_back(h.getComponent<PlayerCapture>());
            enemies.push_back(h.getComponent<EnemyCapture>());
        }
        scene.birth();

        // The formation: a sunflower spiral about 1.2 apart, as the leader's slots are laid out.
        GameObject& spot = scene.createObject("Spot");
        const float golden = std::numbers::pi_v<float> * (3.0f - std::sqrt(5.0f));
        for (int i = 0; i < crowdSize; ++i) {
            const float r = 0.67f * std::sqrt(static_cast<float>(i) + 3.0f);
            const float a = golden * static_cast<float>(i);
            spot.transform().setPosition(crowdCentre + Vec3(r * std::cos(a), 0.0f, r * std::sin(a)));
            spawner.SpawnAi(&spot, nullptr);
        }
        for (GameObject* m : scene.findWithTag(kPlayerTeam))
            m->getComponent<Follower>()->involnerable = false;
        // The members stand still: no navigation mesh, so the houses see the same crowd each step.
        for (int i = 0; i < 10; ++i) scene.tick(0.02f);
    }

    // The houses' own work in one physics step, in the order the scene runs it: the first
    // house's ask walks the crowd (or, with few houses, builds the step's tree of it; the
    // searches are told to forget the last step, as a new step's time would), then every
    // house reads its answer.
    void housesStep() {
        NearestMembers::of(scene).forgetStep();
        for (std::size_t i = 0; i < players.size(); ++i) {
            players[i]->fixedUpdate();
            enemies[i]->fixedUpdate();
        }
    }
};

void BM_HousesPhysicsStep(benchmark::State& state) {
    const int houses = static_cast<int>(state.range(0));
    const int crowd = static_cast<int>(state.range(1));
    // The crowd's edge reaches a few houses: some capture, the rest only measure.
    HouseField field(houses, crowd, Vec3(-30.0f, 0.0f, -30.0f));
    for (auto _ : state) {
        field.housesStep();
        benchmark::ClobberMemory();
    }
    int capturing = 0, owned = 0;
    for (const PlayerCapture* p : field.players) {
        capturing += p->start;
        owned += p->Captured;
    }
    state.counters["houses"] = houses;
    state.counters["crowd"] = static_cast<double>(field.scene.countWithTag(kPlayerTeam));
    state.counters["capturing_or_owned"] = capturing + owned;
}
BENCHMARK(BM_HousesPhysicsStep)
    ->Args({40, 2000})
    ->Args({40, 500})
    ->Args({40, 8000})
    ->Args({10, 2000})
    ->Unit(benchmark::kMicrosecond);

} // namespace
