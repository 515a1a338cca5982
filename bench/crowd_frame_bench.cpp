// One whole frame of a crowded match: six teams following leaders that walk across the arena,
// each leader's owner steering its members the way the crowd owners do every frame, with the
// members' trigger spheres, their locomotion and the navigation step.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "nav_arena.h"
#include "platform/anim/animator.h"
#include "platform/anim/locomotion.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

using namespace throng;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
const char* const kTeams[] = {"PlayerTeam", "RedTeam", "YellowTeam", "GreenTeam", "BlackTeam", "PinkTeam"};

// What a crowd owner does each frame: count the team by tag, send member i to slot i, set the
// stopping distance by crowd size and move the member's locomotion by its desired velocity.
// The leader itself walks from waypoint to waypoint on its own planned agent.
struct TeamOwner : Component {
    std::string tag;
    std::vector<Transform*> slots;
    std::vector<Vec3> waypoints;
    std::size_t next = 0;
    NavMeshAgent* agent = nullptr;

    void update() override {
        if (distance(transform().position(), waypoints[next]) < 3.0f) next = (next + 1) % waypoints.size();
        agent->setDestination(waypoints[next]);
        const auto& members = scene().findWithTag(tag);
        const int crowd = static_cast<int>(members.size());
        for (std::size_t i = 0; i < members.size() && i < slots.size(); ++i) {
            GameObject& m = *members[i];
            auto* a = m.getComponent<NavMeshAgent>();
            auto* loco = m.getComponent<CharacterLocomotion>();
            if (crowd >= 5 && crowd <= 7) a->stoppingDistance = 3.0f;
            if (crowd >= 8 && crowd <= 30) a->stoppingDistance = 4.0f;
            a->setDestination(slots[i]->position());
            loco->move(a->remainingDistance() > a->stoppingDistance ? a->desiredVelocity() : Vec3(0.0f),
                       false, false);
        }
    }
};

struct Match {
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    std::vector<TeamOwner*> owners;
    std::vector<std::vector<NavMeshAgent*>> members;

    Match(int total, bool crossing) {
        NavMeshWorld::of(scene).build(bench::arena());
        PhysicsWorld::of(scene);
        const int perTeam = total / 6;
        for (int t = 0; t < 6; ++t) {
            GameObject& leader = scene.createObject(std::string("Leader") + kTeams[t]);
            leader.transform().setPosition(bench::teamHome(t));
            auto& agent = leader.addComponent<NavMeshAgent>();
            agent.speed = 6.0f;
            agent.acceleration = 20.0f;
            agent.updateRotation = false; // the formation translates; turning it would fling the outer rings
            auto& owner = leader.addComponent<TeamOwner>();
            owner.tag = kTeams[t];
            owner.agent = &agent;
            if (crossing) {
                // Through the middle to the far side and back: the crowds run into each other.
                owner.waypoints = {bench::teamHome((t + 3) % 6), bench::teamHome(t)};
            } else {
                // A square around its home, its crowd sweeping over the houses there; the six
                // crowds stay clear of one another.
                for (const Vec3 corner :
                     {Vec3(10, 0, 10), Vec3(-10, 0, 10), Vec3(-10, 0, -10), Vec3(10, 0, -10)})
                    owner.waypoints.push_back(bench::teamHome(t) + corner);
            }
            for (int i = 0; i < perTeam; ++i) {
                GameObject& slot = scene.createObject("Slot", &leader.transform());
                slot.transform().setLocalPosition(bench::sunflower(i));
                owner.slots.push_back(&slot.transform());
            }
            owners.push_back(&owner);
            members.emplace_back();
            for (int i = 0; i < perTeam; ++i) {
                GameObject& m = scene.createObject("Member");
                m.setTag(kTeams[t]);
                m.setLayer(8 + t);
                m.transform().setPosition(bench::teamHome(t) + bench::sunflower(i));
                auto& a = m.addComponent<NavMeshAgent>();
                a.steering = NavSteering::Follow;
                a.speed = 9.0f;
                a.acceleration = 30.0f;
                auto& trigger = m.addComponent<SphereCollider>();
                trigger.isTrigger = true;
                trigger.radius = 0.5f;
                m.addComponent<CharacterLocomotion>().maxSpeed = 9.0f;
                m.addComponent<Animator>();
                members.back().push_back(&a);
            }
        }
        scene.birth();
    }

    // Mean member-to-slot distance and the share within 2 units.
    std::pair<double, double> formation() const {
        double sum = 0.0;
        int near = 0, n = 0;
        for (std::size_t t = 0; t < owners.size(); ++t) {
            for (std::size_t i = 0; i < members[t].size(); ++i) {
                const Vec3 p = members[t][i]->transform().position(), s = owners[t]->slots[i]->position();
                const double d = std::hypot(p.x - s.x, p.z - s.z);
                sum += d;
                near += d <= 2.0;
                ++n;
            }
        }
        return {sum / std::max(n, 1), static_cast<double>(near) / std::max(n, 1)};
    }
};

void BM_CrowdFrame(benchmark::State& state) {
    Match match(static_cast<int>(state.range(0)), state.range(1) != 0);
    if (state.range(1)) state.SetLabel("crowds crossing");
    for (int f = 0; f < 300; ++f) match.scene.tick(kFrame); // five seconds to fall in
    std::vector<double> ms;
    double slotSum = 0.0, nearSum = 0.0;
    int samples = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        match.scene.tick(kFrame);
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        if (ms.size() % 30 == 0) {
            state.PauseTiming();
            const auto [mean, near] = match.formation();
            slotSum += mean;
            nearSum += near;
            ++samples;
            state.ResumeTiming();
        }
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["slot_dist"] = samples ? slotSum / samples : 0.0;
    state.counters["within_2"] = samples ? nearSum / samples : 0.0;
    state.counters["contacts"] = static_cast<double>(PhysicsWorld::of(match.scene).contactCount());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CrowdFrame)
    ->Args({500, 0})
    ->Args({1000, 0})
    ->Args({4000, 0})
    ->Args({4000, 1})
    ->Iterations(900)
    ->Unit(benchmark::kMillisecond);

} // namespace
