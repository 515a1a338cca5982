// The path planner's own cost per frame, to set the crowd steering against: every member as a
// DetourCrowd agent, with separation only and with the planner's default obstacle avoidance.
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "nav_arena.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"

using namespace throng;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct CrowdDeleter {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};

// Six teams of agents standing in formation around six leader spots that walk a circle; the
// targets slide along each agent's corridor every frame, the cheap way.
struct RawCrowd {
    NavMeshWorld world;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd{dtAllocCrowd()};
    dtNavMeshQuery* query = nullptr;
    std::vector<int> team, slot;
    double clock = 0.0;
    int n = 0;

    RawCrowd(int agents, bool avoidance) : n(agents) {
        world.build(bench::arena());
        crowd->init(agents, 2.0f, world.detourMesh());
        query = dtAllocNavMeshQuery();
        query->init(world.detourMesh(), 2048);
        dtCrowdAgentParams p{};
        p.radius = 0.5f;
        p.height = 2.0f;
        p.maxAcceleration = 30.0f;
        p.maxSpeed = 9.0f;
        p.collisionQueryRange = p.radius * 12.0f;
        p.pathOptimizationRange = p.radius * 30.0f;
        p.separationWeight = 2.0f;
        p.updateFlags =
            DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
        if (avoidance) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        p.obstacleAvoidanceType = 0; // the planner's defaults
        for (int i = 0; i < agents; ++i) {
            const int t = i % 6, s = i / 6;
            team.push_back(t);
            slot.push_back(s);
            Vec3 at = bench::teamHome(t) + bench::sunflower(s), snapped;
            if (!world.samplePosition(at, 10.0f, snapped)) snapped = bench::teamHome(t);
            const int idx = crowd->addAgent(&snapped.x, &p);
            request(idx, target(i), true);
        }
        for (int f = 0; f < 120; ++f) frame(); // settle into the blobs
    }
    ~RawCrowd() { dtFreeNavMeshQuery(query); }

    Vec3 target(int i) const {
        const float a = static_cast<float>(clock) * 0.12f;
        const Vec3 home = bench::teamHome(team[static_cast<std::size_t>(i)]);
        const Vec3 leader = home + Vec3(8.0f * std::cos(a), 0, 8.0f * std::sin(a));
        return leader + bench::sunflower(slot[static_cast<std::size_t>(i)]);
    }
    void request(int idx, const Vec3& t, bool full) {
        dtPolyRef ref = 0;
        float pt[3];
        const float ext[3] = {4, 4, 4};
        dtCrowdAgent* ag = crowd->getEditableAgent(idx);
        if (!full && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
            ag->corridor.moveTargetPosition(&t.x, query, crowd->getFilter(0))) {
            dtVcopy(ag->targetPos, ag->corridor.getTarget());
            ag->targetRef = ag->corridor.getLastPoly();
            return;
        }
        query->findNearestPoly(&t.x, ext, crowd->getFilter(0), &ref, pt);
        if (ref) crowd->requestMoveTarget(idx, ref, pt);
    }
    void retarget() {
        for (int i = 0; i < n; ++i) request(i, target(i), false);
    }
    void frame() {
        clock += kFrame;
        retarget();
        crowd->update(kFrame, nullptr);
    }
};

void BM_RawCrowdUpdate(benchmark::State& state) {
    RawCrowd raw(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        raw.clock += kFrame;
        raw.retarget();
        state.ResumeTiming();
        raw.crowd->update(kFrame, nullptr);
    }
    state.SetLabel(state.range(1) ? "default avoidance" : "separation only");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawCrowdUpdate)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({4000, 0})
    ->Args({4000, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The same six formations with the members on the lean Follow steering: one navigation step
// (at 50 steps a second) including every member's setDestination of the frame before.
void BM_FollowStep(benchmark::State& state) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    NavMeshWorld& world = NavMeshWorld::of(scene);
    world.build(bench::arena());
    const int n = static_cast<int>(state.range(0));
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < n; ++i) {
        GameObject& go = scene.createObject("member");
        go.transform().setPosition(bench::teamHome(i % 6) + bench::sunflower(i / 6));
        auto& a = go.addComponent<NavMeshAgent>();
        a.steering = NavSteering::Follow;
        a.speed = 9.0f;
        a.acceleration = 30.0f;
        agents.push_back(&a);
    }
    scene.birth();
    double clock = 0.0;
    auto step = [&] {
        clock += 0.02;
        const float ang = static_cast<float>(clock) * 0.12f;
        for (int i = 0; i < n; ++i) {
            const Vec3 leader = bench::teamHome(i % 6) + Vec3(8.0f * std::cos(ang), 0, 8.0f * std::sin(ang));
            agents[static_cast<std::size_t>(i)]->setDestination(leader + bench::sunflower(i / 6));
        }
        world.physicsStep(0.02f);
    };
    for (int f = 0; f < 100; ++f) step();
    for (auto _ : state) step();
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FollowStep)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
