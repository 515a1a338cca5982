// The lean Follow steering against the path planner's own crowd (DetourCrowd), in one process,
// on the same mesh, chasing the same moving formation slots. Every step is timed whole: each
// member's retargeting plus the steering update. Beside the cost stands the quality: the share
// of members within 2 units of their slot, as a mean over the run and at its worst sample.
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "nav_arena.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"

using namespace throng;
using bench::Course;
using bench::Lanes;

namespace {

constexpr float kStep = 0.02f;     // one navigation step at 50 steps a second
constexpr double kMeasured = 30.0; // seconds of walking measured
constexpr int kSampleEvery = 10;   // formation quality every 0.2 s
constexpr float kNearSlot = 2.0f;
constexpr float kMemberSpeed = 9.0f; // members outrun their leader (6) to catch up
constexpr float kMemberAccel = 30.0f;

enum class Steering { Follow, PlannerSeparation, PlannerAvoidance };

const char* steeringName(Steering s) {
    return s == Steering::Follow              ? "follow"
           : s == Steering::PlannerSeparation ? "Detour separation only"
                                              : "Detour default avoidance";
}

// One crowd under test: moves every member one step towards its slot at `time`.
struct Crowd {
    virtual ~Crowd() = default;
    virtual void step(double time) = 0;
    virtual Vec3 position(int member) const = 0;
};

struct FollowCrowd : Crowd {
    const Lanes& lanes;
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    NavMeshWorld& world = NavMeshWorld::of(scene);
    std::vector<NavMeshAgent*> agents;

    explicit FollowCrowd(const Lanes& l) : lanes(l) {
        world.build(lanes.arena());
        for (int i = 0; i < lanes.members; ++i) {
            GameObject& go = scene.createObject("member");
            go.transform().setPosition(lanes.slot(i, 0.0));
            auto& a = go.addComponent<NavMeshAgent>();
            a.steering = NavSteering::Follow;
            a.speed = kMemberSpeed;
            a.acceleration = kMemberAccel;
            agents.push_back(&a);
        }
        scene.birth();
    }
    void step(double time) override {
        for (int i = 0; i < lanes.members; ++i)
            agents[static_cast<std::size_t>(i)]->setDestination(lanes.slot(i, time));
        world.physicsStep(kStep);
    }
    Vec3 position(int i) const override {
        return agents[static_cast<std::size_t>(i)]->transform().position();
    }
};

struct CrowdDeleter {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

// Every member as a planner agent. Targets follow the slots the way a careful caller would:
// the corridor's end is slid along (cheap), and only when that lands off the snapped slot is
// a new path requested.
struct PlannerCrowd : Crowd {
    static constexpr float kSlack = 0.5f;
    const Lanes& lanes;
    NavMeshWorld world;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd{dtAllocCrowd()};
    std::unique_ptr<dtNavMeshQuery, CrowdDeleter> query{dtAllocNavMeshQuery()};
    std::vector<Vec3> requested;

    PlannerCrowd(const Lanes& l, bool avoidance) : lanes(l) {
        world.build(lanes.arena());
        crowd->init(lanes.members, 2.0f, world.detourMesh());
        query->init(world.detourMesh(), 2048);
        dtCrowdAgentParams p{};
        p.radius = 0.5f;
        p.height = 2.0f;
        p.maxAcceleration = kMemberAccel;
        p.maxSpeed = kMemberSpeed;
        p.collisionQueryRange = p.radius * 12.0f;
        p.pathOptimizationRange = p.radius * 30.0f;
        p.separationWeight = 2.0f;
        p.updateFlags =
            DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
        if (avoidance) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
        p.obstacleAvoidanceType = 0; // the planner's own defaults
        requested.resize(static_cast<std::size_t>(lanes.members));
        for (int i = 0; i < lanes.members; ++i) {
            Vec3 at;
            if (!world.samplePosition(lanes.slot(i, 0.0), 10.0f, at)) at = lanes.leader(lanes.team(i), 0.0);
            crowd->addAgent(&at.x, &p);
            request(i, at);
        }
    }
    bool snap(const Vec3& t, dtPolyRef& ref, Vec3& at) const {
        const float ext[3] = {2, 4, 2};
        return dtStatusSucceed(query->findNearestPoly(&t.x, ext, crowd->getFilter(0), &ref, &at.x)) && ref;
    }
    void request(int i, const Vec3& t) {
        dtPolyRef ref = 0;
        Vec3 at;
        if (!snap(t, ref, at)) return;
        crowd->requestMoveTarget(i, ref, &at.x);
        requested[static_cast<std::size_t>(i)] = at;
    }
    static float flat(const float* a, const Vec3& b) { return std::hypot(a[0] - b.x, a[2] - b.z); }
    void retarget(int i, const Vec3& t) {
        dtCrowdAgent* ag = crowd->getEditableAgent(i);
        if (ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
            ag->corridor.moveTargetPosition(&t.x, query.get(), crowd->getFilter(0))) {
            dtVcopy(ag->targetPos, ag->corridor.getTarget());
            ag->targetRef = ag->corridor.getLastPoly();
            if (flat(ag->targetPos, t) < kSlack) return;
        } else if (ag->targetState != DT_CROWDAGENT_TARGET_VALID &&
                   ag->targetState != DT_CROWDAGENT_TARGET_FAILED &&
                   ag->targetState != DT_CROWDAGENT_TARGET_NONE) {
            return; // a request is on its way
        }
        dtPolyRef ref = 0;
        Vec3 at;
        if (!snap(t, ref, at)) return;
        if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && flat(ag->targetPos, at) < kSlack) return;
        crowd->requestMoveTarget(i, ref, &at.x);
        requested[static_cast<std::size_t>(i)] = at;
    }
    void step(double time) override {
        for (int i = 0; i < lanes.members; ++i) retarget(i, lanes.slot(i, time));
        crowd->update(kStep, nullptr);
    }
    Vec3 position(int i) const override {
        const float* p = crowd->getAgent(i)->npos;
        return Vec3(p[0], p[1], p[2]);
    }
};

std::unique_ptr<Crowd> makeCrowd(const Lanes& lanes, Steering s) {
    if (s == Steering::Follow) return std::make_unique<FollowCrowd>(lanes);
    return std::make_unique<PlannerCrowd>(lanes, s == Steering::PlannerAvoidance);
}

double nearShare(const Crowd& crowd, const Lanes& lanes, double time) {
    int near = 0;
    for (int i = 0; i < lanes.members; ++i) {
        const Vec3 p = crowd.position(i), s = lanes.slot(i, time);
        near += std::hypot(p.x - s.x, p.z - s.z) <= kNearSlot;
    }
    return static_cast<double>(near) / std::max(lanes.members, 1);
}

// Share of members standing deep inside another: centres closer than half the contact
// distance. Slot keeping that relies on walking through one another shows here.
double overlapShare(const Crowd& crowd, const Lanes& lanes) {
    const int n = lanes.members;
    std::vector<Vec3> p(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) p[static_cast<std::size_t>(i)] = crowd.position(i);
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return p[static_cast<std::size_t>(a)].x < p[static_cast<std::size_t>(b)].x;
    });
    std::vector<char> deep(static_cast<std::size_t>(n), 0);
    const float limit = 0.5f;
    for (std::size_t a = 0; a < order.size(); ++a) {
        const Vec3& pa = p[static_cast<std::size_t>(order[a])];
        for (std::size_t b = a + 1; b < order.size(); ++b) {
            const Vec3& pb = p[static_cast<std::size_t>(order[b])];
            if (pb.x - pa.x >= limit) break;
            if (std::hypot(pa.x - pb.x, pa.z - pb.z) < limit)
                deep[static_cast<std::size_t>(order[a])] = deep[static_cast<std::size_t>(order[b])] = 1;
        }
    }
    return static_cast<double>(std::count(deep.begin(), deep.end(), 1)) / std::max(n, 1);
}

double percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0
                     : v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

// Runs one crowd over the measured stretch, one benchmark iteration per step.
void runCourse(benchmark::State& state, const Lanes& lanes, Steering steering) {
    std::unique_ptr<Crowd> crowd = makeCrowd(lanes, steering);
    double time = 0.0;
    while (time + 1e-9 < Lanes::kStart) {
        time += kStep;
        crowd->step(time);
    }
    std::vector<double> ms;
    double shareSum = 0.0, worst = 1.0, overlapSum = 0.0;
    int samples = 0;
    for (auto _ : state) {
        time += kStep;
        const auto t0 = std::chrono::steady_clock::now();
        crowd->step(time);
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        if (ms.size() % kSampleEvery == 0) {
            state.PauseTiming();
            const double share = nearShare(*crowd, lanes, time);
            shareSum += share;
            worst = std::min(worst, share);
            overlapSum += overlapShare(*crowd, lanes);
            ++samples;
            state.ResumeTiming();
        }
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p95_ms"] = percentile(ms, 0.95);
    state.counters["near_mean"] = samples ? shareSum / samples : 0.0;
    state.counters["near_worst"] = samples ? worst : 0.0;
    state.counters["overlap_mean"] = samples ? overlapSum / samples : 0.0;
    state.counters["us_per_member"] = percentile(ms, 0.5) * 1000.0 / lanes.members;
    state.SetLabel(std::string(bench::courseName(lanes.course)) + ", " + steeringName(steering));
    state.SetItemsProcessed(state.iterations() * lanes.members);
}

const int kMeasuredSteps = static_cast<int>(kMeasured / kStep);

void BM_SteeringVsPlanner(benchmark::State& state) {
    Lanes lanes;
    lanes.course = static_cast<Course>(state.range(0));
    lanes.members = static_cast<int>(state.range(2));
    runCourse(state, lanes, static_cast<Steering>(state.range(1)));
}
BENCHMARK(BM_SteeringVsPlanner)
    ->ArgNames({"course", "steering", "members"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}, {4000}})
    ->Iterations(kMeasuredSteps)
    ->Unit(benchmark::kMillisecond);

// The Follow steering's cost per member as the crowd and its arena grow together (the same
// room per member), crossing head-on, over one whole lap (out and back) whatever its length.
void BM_FollowGrowth(benchmark::State& state) {
    Lanes lanes;
    lanes.course = Course::Crossing;
    lanes.members = static_cast<int>(state.range(0));
    lanes.scale = std::sqrt(static_cast<float>(lanes.members) / 4000.0f);
    runCourse(state, lanes, Steering::Follow);
}
int lapSteps(int members) {
    Lanes lanes;
    lanes.scale = std::sqrt(static_cast<float>(members) / 4000.0f);
    return static_cast<int>(lanes.lap() / kStep);
}
BENCHMARK(BM_FollowGrowth)->Arg(1000)->Iterations(lapSteps(1000))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FollowGrowth)->Arg(4000)->Iterations(lapSteps(4000))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FollowGrowth)->Arg(16000)->Iterations(lapSteps(16000))->Unit(benchmark::kMillisecond);

// A small match: one leader and six members on maps of growing size. The step must cost the
// same on every map. The leader walks on the planner, or (to tell the two steerings' shares
// apart) on the Follow steering too.
void BM_SmallMatchStep(benchmark::State& state) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    NavMeshWorld& world = NavMeshWorld::of(scene);
    const float half = static_cast<float>(state.range(0)) * 0.5f;
    NavBuildInput in;
    in.groundMin = Vec3(-half, 0, -half);
    in.groundMax = Vec3(half, 0, half);
    in.obstacles.push_back({Vec3(20, 2, 0), Vec3(3, 2, 3)});
    world.build(in);
    GameObject& lead = scene.createObject("leader");
    auto& leader = lead.addComponent<NavMeshAgent>();
    leader.speed = 6.0f;
    if (state.range(1)) leader.steering = NavSteering::Follow;
    std::vector<NavMeshAgent*> members;
    for (int i = 0; i < 6; ++i) {
        GameObject& go = scene.createObject("member");
        go.transform().setPosition(bench::sunflower(i));
        auto& a = go.addComponent<NavMeshAgent>();
        a.steering = NavSteering::Follow;
        a.speed = kMemberSpeed;
        a.acceleration = kMemberAccel;
        a.stoppingDistance = 3.0f;
        members.push_back(&a);
    }
    scene.birth();
    double time = 0.0;
    auto step = [&] {
        time += kStep;
        const float a = static_cast<float>(time) * 0.4f;
        leader.setDestination(Vec3(15.0f * std::cos(a), 0, 15.0f * std::sin(a)));
        for (int i = 0; i < 6; ++i)
            members[static_cast<std::size_t>(i)]->setDestination(lead.transform().position() +
                                                                 bench::sunflower(i));
        world.physicsStep(kStep);
    };
    for (int f = 0; f < 100; ++f) step();
    for (auto _ : state) step();
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(world.detourMesh())->getTile(0);
    state.counters["polygons"] = tile && tile->header ? tile->header->polyCount : 0;
    state.SetLabel("map side " + std::to_string(state.range(0)) +
                   (state.range(1) ? ", leader on Follow" : ", leader on the planner"));
}
BENCHMARK(BM_SmallMatchStep)
    ->ArgNames({"side", "followLeader"})
    ->ArgsProduct({{100, 400, 1200}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200000); // one call: the large map takes seconds to build

} // namespace
