#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/core/state_hash.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_obstacle.h"
#include "platform/nav/nav_world_impl.h"
#include "platform/nav_nearest_check.h"

using namespace throng;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// One house, 8 x 8 units and 4 high, in the middle of a 100 x 100 ground.
NavBuildInput oneHouse() {
    NavBuildInput in;
    in.obstacles.push_back({Vec3(0.0f, 2.0f, 0.0f), Vec3(4.0f, 2.0f, 4.0f)});
    return in;
}

bool insideHouse(const Vec3& p, float margin = 0.0f) {
    return std::fabs(p.x) < 4.0f + margin && std::fabs(p.z) < 4.0f + margin;
}

float flatDistance(const Vec3& a, const Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

struct NavFixture : ::testing::Test {
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    NavMeshWorld& world = NavMeshWorld::of(scene);

    NavMeshAgent& agent(const Vec3& at, NavSteering steering, float speed = 6.0f) {
        GameObject& go = scene.createObject("agent");
        go.transform().setPosition(at);
        auto& a = go.addComponent<NavMeshAgent>();
        a.steering = steering;
        a.speed = speed;
        a.acceleration = 30.0f;
        return a;
    }
    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) scene.tick(kFrame);
    }
};

// A closed box leaves floor inside its walls and on its roof; both must be cut out, or
// targets snap into those islands and agents sent there never come back.
TEST_F(NavFixture, HouseFootprintIsNotWalkable) {
    ASSERT_TRUE(world.build(oneHouse()));
    Vec3 out;
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(0, 4, 0), Vec3(3.5f, 0, -3.5f), Vec3(1, 4, 2)}) {
        ASSERT_TRUE(world.samplePosition(p, 20.0f, out));
        EXPECT_FALSE(insideHouse(out)) << p.x << "," << p.y << "," << p.z << " -> " << out.x << "," << out.z;
        EXPECT_NEAR(out.y, 0.0f, 0.3f);
    }
    EXPECT_FALSE(world.samplePosition(Vec3(0, 0, 0), 1.0f, out));

    // A Planned and a Follow agent each sent straight across the house never stand in it.
    for (NavSteering s : {NavSteering::Planned, NavSteering::Follow}) {
        NavMeshAgent& a = agent(Vec3(-12, 0, 0.3f), s);
        scene.birth();
        for (int i = 0; i < 300; ++i) {
            a.setDestination(Vec3(0, 0, 0));
            scene.tick(kFrame);
            ASSERT_FALSE(insideHouse(a.transform().position(), 0.3f)) << "frame " << i;
        }
        EXPECT_LT(a.transform().position().x, -4.0f);
        a.gameObject().setActive(false);
    }
}

TEST_F(NavFixture, SamplePositionChecksTheRealDistance) {
    ASSERT_TRUE(world.build(oneHouse()));
    struct Case {
        Vec3 p;
        float maxDistance;
        bool found;
    };
    const Case cases[] = {
        {Vec3(20, 0, 20), 0.1f, true},    // on the mesh
        {Vec3(50.5f, 0, 10), 2.0f, true}, // just off the edge
        {Vec3(200, 0, 0), 1.0f, false},   // far off
        {Vec3(52, 0, 10), 1.0f, false},   // off by more than allowed
        {Vec3(20, 6, 20), 2.0f, false},   // above the ground
        {Vec3(0, 0, 0), 4.0f, false},     // house centre: the mesh starts ~4.6 away
    };
    for (const Case& c : cases) {
        Vec3 out(99.0f);
        EXPECT_EQ(world.samplePosition(c.p, c.maxDistance, out), c.found)
            << c.p.x << "," << c.p.y << "," << c.p.z;
        if (c.found) {
            EXPECT_LE(distance(out, c.p), c.maxDistance);
            EXPECT_LE(out.x, 50.0f);
        }
    }
}

TEST_F(NavFixture, AgentsSpawnedOffTheMeshAreSnappedOnAndMove) {
    ASSERT_TRUE(world.build(oneHouse()));
    NavMeshAgent& inHouse = agent(Vec3(0.5f, 0, 0.5f), NavSteering::Follow);
    NavMeshAgent& outside = agent(Vec3(58, 0, 3), NavSteering::Planned);
    NavMeshAgent& high = agent(Vec3(20, 3, 20), NavSteering::Planned);
    scene.birth();
    for (NavMeshAgent* a : {&inHouse, &outside, &high}) {
        EXPECT_TRUE(a->isOnNavMesh());
        Vec3 out;
        EXPECT_TRUE(world.samplePosition(a->transform().position(), 0.05f, out));
        EXPECT_FALSE(insideHouse(a->transform().position()));
    }
    const Vec3 goals[] = {Vec3(20, 0, -20), Vec3(30, 0, 20), Vec3(10, 0, 20)};
    for (int i = 0; i < 400; ++i) {
        inHouse.setDestination(goals[0]);
        outside.setDestination(goals[1]);
        high.setDestination(goals[2]);
        scene.tick(kFrame);
    }
    EXPECT_LT(flatDistance(inHouse.transform().position(), goals[0]), 0.2f);
    EXPECT_LT(flatDistance(outside.transform().position(), goals[1]), 0.2f);
    EXPECT_LT(flatDistance(high.transform().position(), goals[2]), 0.2f);
}

TEST_F(NavFixture, PlannedAgentRoutesAroundHouse) {
    ASSERT_TRUE(world.build(oneHouse()));
    NavMeshAgent& a = agent(Vec3(-10, 0, 0), NavSteering::Planned, 5.0f);
    a.stoppingDistance = 1.0f;
    scene.birth();
    const Vec3 goal(10, 0, 0);
    float last = 1e9f;
    bool rose = false;
    for (int i = 0; i < 60 * 8; ++i) {
        a.setDestination(goal);
        scene.tick(kFrame);
        ASSERT_FALSE(insideHouse(a.transform().position(), 0.3f));
        const float rem = a.remainingDistance();
        if (i == 5) {
            EXPECT_GT(rem, 21.0f); // around the house, not through it
        }
        if (i > 5 && rem > last + 0.05f) rose = true;
        last = rem;
    }
    EXPECT_FALSE(rose);
    EXPECT_LE(a.remainingDistance(), a.stoppingDistance + 0.05f);
    EXPECT_LE(flatDistance(a.transform().position(), goal), a.stoppingDistance + 0.05f);
    EXPECT_GT(flatDistance(a.transform().position(), goal), 0.5f); // stopped at the ring, not the point
    EXPECT_LT(glm::length(a.velocity()), 0.05f);
    EXPECT_EQ(glm::length(a.desiredVelocity()), 0.0f);
}

// Both steerings slow down and stop within the stopping distance, and start again when
// the destination moves away.
TEST_F(NavFixture, StoppingDistanceHoldsForBothSteerings) {
    ASSERT_TRUE(world.build(NavBuildInput{}));
    struct Case {
        NavSteering steering;
        float stop;
    };
    for (const Case c : {Case{NavSteering::Planned, 0.0f}, Case{NavSteering::Planned, 3.0f},
                         Case{NavSteering::Follow, 0.0f}, Case{NavSteering::Follow, 3.0f}}) {
        NavMeshAgent& a = agent(Vec3(-20, 0, 10), c.steering, 6.0f);
        a.stoppingDistance = c.stop;
        scene.birth();
        for (const Vec3& goal : {Vec3(0, 0, 10), Vec3(-15, 0, 20)}) {
            for (int i = 0; i < 60 * 6; ++i) {
                a.setDestination(goal);
                scene.tick(kFrame);
            }
            const float d = flatDistance(a.transform().position(), goal);
            EXPECT_LE(d, c.stop + 0.1f) << static_cast<int>(c.steering) << " stop " << c.stop;
            EXPECT_GE(d, c.stop - 0.6f) << static_cast<int>(c.steering) << " stop " << c.stop;
            EXPECT_LT(glm::length(a.velocity()), 0.05f);
            EXPECT_LE(a.remainingDistance(), c.stop + 0.1f);
        }
        a.isStopped = true;
        const Vec3 held = a.transform().position();
        for (int i = 0; i < 60; ++i) {
            a.setDestination(Vec3(10, 0, -10));
            scene.tick(kFrame);
        }
        EXPECT_LT(flatDistance(a.transform().position(), held), 0.1f);
        a.gameObject().setActive(false);
    }
}

TEST_F(NavFixture, AgentsLeaveTheWorldWhenDeactivated) {
    ASSERT_TRUE(world.build(NavBuildInput{}));
    NavMeshAgent& leader = agent(Vec3(0, 0, 0), NavSteering::Planned);
    NavMeshAgent& member = agent(Vec3(2, 0, 0), NavSteering::Follow);
    scene.birth();
    run(0.1f);
    EXPECT_EQ(world.agentCount(), 2u);
    EXPECT_EQ(world.plannedAgentCount(), 1u);
    leader.gameObject().setActive(false);
    member.setEnabled(false);
    EXPECT_EQ(world.agentCount(), 0u);
    EXPECT_EQ(world.plannedAgentCount(), 0u);
    leader.gameObject().setActive(true);
    leader.setDestination(Vec3(5, 0, 0));
    run(3.0f);
    EXPECT_EQ(world.plannedAgentCount(), 1u);
    EXPECT_LT(flatDistance(leader.transform().position(), Vec3(5, 0, 0)), 0.2f);
    EXPECT_LT(distance(member.transform().position(), Vec3(2, 0, 0)), 0.01f); // disabled: not moved
}

// More leaders than the planner was first sized for: it grows and keeps the earlier ones.
TEST_F(NavFixture, PlannerGrowsPastItsFirstCapacity) {
    ASSERT_TRUE(world.build(NavBuildInput{}));
    std::vector<NavMeshAgent*> leaders;
    std::vector<Vec3> goals;
    for (int i = 0; i < 80; ++i) {
        const Vec3 start(-40.0f + 5.0f * static_cast<float>(i % 10), 0,
                         -40.0f + 5.0f * static_cast<float>(i / 10));
        leaders.push_back(&agent(start, NavSteering::Planned));
        goals.push_back(start + Vec3(2, 0, 0));
    }
    scene.birth();
    for (int f = 0; f < 120; ++f) {
        for (std::size_t i = 0; i < leaders.size(); ++i) leaders[i]->setDestination(goals[i]);
        scene.tick(kFrame);
    }
    EXPECT_EQ(world.plannedAgentCount(), 80u);
    for (std::size_t i = 0; i < leaders.size(); ++i)
        EXPECT_LT(flatDistance(leaders[i]->transform().position(), goals[i]), 0.2f) << i;
}

// A warp, or the object being moved by someone else, restarts the agent from the new spot
// (snapped onto the mesh) and it carries on to its destination from there.
TEST_F(NavFixture, WarpAndOutsideMovesRestartTheAgentThere) {
    ASSERT_TRUE(world.build(oneHouse()));
    for (NavSteering s : {NavSteering::Planned, NavSteering::Follow}) {
        for (bool useWarp : {true, false}) {
            NavMeshAgent& a = agent(Vec3(-20, 0, -20), s);
            scene.birth();
            run(0.5f);
            const Vec3 spot(30, 0, 1); // far from the path it was on
            if (useWarp) {
                a.warp(spot);
                EXPECT_EQ(glm::length(a.velocity()), 0.0f);
            } else {
                a.transform().setPosition(spot);
            }
            run(0.1f);
            EXPECT_LT(flatDistance(a.transform().position(), spot), 0.7f);
            a.warp(Vec3(1, 0, 1)); // inside the house: put on its edge
            EXPECT_FALSE(insideHouse(a.transform().position()));
            EXPECT_TRUE(a.isOnNavMesh());
            for (int i = 0; i < 240; ++i) {
                a.setDestination(Vec3(10, 0, 10));
                scene.tick(kFrame);
            }
            EXPECT_LT(flatDistance(a.transform().position(), Vec3(10, 0, 10)), 0.2f);
            a.gameObject().setActive(false);
        }
    }
}

TEST_F(NavFixture, AgentsKeepOutOfObstacleCircles) {
    ASSERT_TRUE(world.build(NavBuildInput{}));
    GameObject& rock = scene.createObject("rock");
    rock.transform().setPosition(Vec3(0, 0, 0.2f));
    rock.addComponent<NavMeshObstacle>().radius = 2.0f;
    NavMeshAgent& planned = agent(Vec3(-10, 0, 0), NavSteering::Planned);
    NavMeshAgent& follow = agent(Vec3(-10, 0, 0.5f), NavSteering::Follow);
    scene.birth();
    float closest = 1e9f;
    for (int i = 0; i < 60 * 5; ++i) {
        planned.setDestination(Vec3(10, 0, 0));
        follow.setDestination(Vec3(10, 0, 0.5f));
        scene.tick(kFrame);
        for (NavMeshAgent* a : {&planned, &follow})
            closest = std::min(closest, flatDistance(a->transform().position(), Vec3(0, 0, 0.2f)));
    }
    EXPECT_GE(closest, 2.0f + 0.5f - 0.05f);
    EXPECT_GT(planned.transform().position().x, 5.0f); // got past it
    EXPECT_GT(follow.transform().position().x, 5.0f);
}

// Circles of every size keep members out, however many other members share the grid (small
// circles sit in one grid cell, large ones in many).
TEST_F(NavFixture, ObstacleCirclesOfAnySizeKeepMembersOut) {
    ASSERT_TRUE(world.build(NavBuildInput{}));
    for (int i = 0; i < 40; ++i)
        agent(Vec3(-40.0f + static_cast<float>(i % 8), 0, 40.0f - static_cast<float>(i / 8)),
              NavSteering::Follow);
    for (const float radius : {0.3f, 2.0f, 9.0f}) {
        GameObject& rock = scene.createObject("rock");
        rock.transform().setPosition(Vec3(0, 0, 0.2f));
        rock.addComponent<NavMeshObstacle>().radius = radius;
        const float lane = 0.3f;
        NavMeshAgent& a = agent(Vec3(-(radius + 8.0f), 0, lane), NavSteering::Follow);
        scene.birth();
        float closest = 1e9f;
        for (int i = 0; i < 60 * 8; ++i) {
            a.setDestination(Vec3(radius + 8.0f, 0, lane));
            scene.tick(kFrame);
            closest = std::min(closest, flatDistance(a.transform().position(), Vec3(0, 0, 0.2f)));
        }
        EXPECT_GE(closest, radius + 0.5f - 0.05f) << "radius " << radius;
        EXPECT_GT(a.transform().position().x, radius) << "radius " << radius; // got past it
        rock.setActive(false);
        a.gameObject().setActive(false);
    }
}

// A block of members sent through a house to the other side: the ones held up by the wall or
// by the members in front of them all find their way round in bounded time, late ones included.
TEST_F(NavFixture, MembersWalledInBehindAHouseAllGetRound) {
    ASSERT_TRUE(world.build(oneHouse()));
    std::vector<NavMeshAgent*> crowd;
    std::vector<Vec3> goals;
    for (int i = 0; i < 100; ++i) {
        const float x = -7.0f - 1.1f * static_cast<float>(i / 10),
                    z = -5.0f + 1.1f * static_cast<float>(i % 10);
        crowd.push_back(&agent(Vec3(x, 0, z), NavSteering::Follow, 6.0f));
        goals.push_back(Vec3(-x, 0, z));
    }
    scene.birth();
    for (int f = 0; f < 60 * 14; ++f) {
        for (std::size_t i = 0; i < crowd.size(); ++i) crowd[i]->setDestination(goals[i]);
        scene.tick(kFrame);
    }
    int arrived = 0;
    for (std::size_t i = 0; i < crowd.size(); ++i) {
        const bool there = flatDistance(crowd[i]->transform().position(), goals[i]) < 1.0f;
        arrived += there;
        if (!there)
            ADD_FAILURE() << i << " at " << crowd[i]->transform().position().x << ","
                          << crowd[i]->transform().position().z;
        EXPECT_FALSE(insideHouse(crowd[i]->transform().position(), 0.3f)) << i;
    }
    EXPECT_EQ(arrived, 100);
}

// A crowd sent every frame to formation slots that travel with a walking leader.
struct FormationRun {
    std::vector<Vec3> positions;
    std::vector<Vec3> slots;
    std::uint64_t hash = 0;
    bool allOnMesh = true;
};

FormationRun runFormation(int members, float walkSeconds, float settleSeconds) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    NavMeshWorld& world = NavMeshWorld::of(scene);
    NavBuildInput in;
    in.obstacles.push_back({Vec3(-10, 2, 4), Vec3(2, 2, 2)}); // the formation sweeps through it
    EXPECT_TRUE(world.build(in));

    GameObject& leader = scene.createObject("leader");
    leader.transform().setPosition(Vec3(-24, 0, 0));
    std::vector<Transform*> slots;
    for (int i = 0; i < members; ++i) {
        // Sunflower pattern behind the leader, about 1.2 units apart.
        const float r = 1.2f * 0.6f * std::sqrt(static_cast<float>(i) + 1.0f) + 1.0f;
        const float ang = static_cast<float>(i) * 2.39996f;
        GameObject& slot = scene.createObject("slot", &leader.transform());
        slot.transform().setLocalPosition(Vec3(r * std::cos(ang), 0, r * std::sin(ang) - 1.0f));
        slots.push_back(&slot.transform());
    }
    std::vector<NavMeshAgent*> crowd;
    for (int i = 0; i < members; ++i) {
        GameObject& go = scene.createObject("member");
        go.transform().setPosition(
            Vec3(-34.0f + static_cast<float>(i % 7), 0, -6.0f + static_cast<float>(i / 7)));
        auto& a = go.addComponent<NavMeshAgent>();
        a.steering = NavSteering::Follow;
        a.speed = 9.0f;
        a.acceleration = 30.0f;
        crowd.push_back(&a);
    }
    scene.birth();
    FormationRun out;
    const int walkFrames = static_cast<int>(walkSeconds / kFrame);
    const int frames = walkFrames + static_cast<int>(settleSeconds / kFrame);
    for (int f = 0; f < frames; ++f) {
        if (f < walkFrames)
            leader.transform().setPosition(leader.transform().position() + Vec3(6.0f * kFrame, 0, 0));
        for (int i = 0; i < members; ++i)
            crowd[static_cast<std::size_t>(i)]->setDestination(
                slots[static_cast<std::size_t>(i)]->position());
        scene.tick(kFrame);
        for (NavMeshAgent* a : crowd) {
            Vec3 snapped;
            if (!world.samplePosition(a->transform().position(), 0.05f, snapped)) out.allOnMesh = false;
        }
    }
    for (int i = 0; i < members; ++i) {
        out.positions.push_back(crowd[static_cast<std::size_t>(i)]->transform().position());
        out.slots.push_back(slots[static_cast<std::size_t>(i)]->position());
    }
    out.hash = stateHash(scene);
    return out;
}

TEST(NavFormation, MembersSettleOnTheirSlotsWithoutOverlapping) {
    const FormationRun run = runFormation(50, 4.0f, 3.0f);
    float sum = 0.0f, worst = 0.0f;
    for (std::size_t i = 0; i < run.positions.size(); ++i) {
        const float d = flatDistance(run.positions[i], run.slots[i]);
        sum += d;
        worst = std::max(worst, d);
    }
    EXPECT_LT(sum / static_cast<float>(run.positions.size()), 0.3f);
    EXPECT_LT(worst, 1.0f);
    float closest = 1e9f;
    for (std::size_t i = 0; i < run.positions.size(); ++i)
        for (std::size_t j = i + 1; j < run.positions.size(); ++j)
            closest = std::min(closest, flatDistance(run.positions[i], run.positions[j]));
    EXPECT_GT(closest, 0.75f); // 1.5 radii
    EXPECT_TRUE(run.allOnMesh);
}

TEST(NavFormation, SameInputsGiveTheSamePositions) {
    const FormationRun a = runFormation(30, 1.5f, 0.5f);
    const FormationRun b = runFormation(30, 1.5f, 0.5f);
    EXPECT_EQ(a.hash, b.hash);
    EXPECT_EQ(a.positions, b.positions);
}

// Two crowds whose leaders walk straight at each other and swap places.
struct CrossingRun {
    std::vector<Vec3> positions, slots;
    float worstAtEnd = 0.0f;
    float settledAt = -1.0f; // seconds until every member stood within 1 unit of its slot
    bool allOnMesh = true;
    std::uint64_t hash = 0;
};

CrossingRun runCrossing(int perCrowd, float seconds) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    NavMeshWorld& world = NavMeshWorld::of(scene);
    NavBuildInput in;
    in.obstacles.push_back({Vec3(0, 2, 22), Vec3(3, 2, 3)}); // off the lane, for the mesh's sake
    EXPECT_TRUE(world.build(in));
    const float from = 22.0f, speed = 6.0f;
    GameObject* leaders[2];
    std::vector<Transform*> slots;
    std::vector<NavMeshAgent*> members;
    for (int c = 0; c < 2; ++c) {
        leaders[c] = &scene.createObject("leader");
        leaders[c]->transform().setPosition(Vec3(c == 0 ? -from : from, 0, 0));
        for (int i = 0; i < perCrowd; ++i) {
            const float r = 0.72f * std::sqrt(static_cast<float>(i) + 1.0f) + 1.0f;
            const float ang = static_cast<float>(i) * 2.39996f;
            GameObject& slot = scene.createObject("slot", &leaders[c]->transform());
            slot.transform().setLocalPosition(Vec3(r * std::cos(ang), 0, r * std::sin(ang)));
            slots.push_back(&slot.transform());
            GameObject& go = scene.createObject("member");
            go.transform().setPosition(slot.transform().position());
            auto& a = go.addComponent<NavMeshAgent>();
            a.steering = NavSteering::Follow;
            a.speed = 9.0f;
            a.acceleration = 30.0f;
            members.push_back(&a);
        }
    }
    scene.birth();
    CrossingRun out;
    const int walkFrames = static_cast<int>(2.0f * from / speed / kFrame);
    const int frames = static_cast<int>(seconds / kFrame);
    for (int f = 0; f < frames; ++f) {
        if (f < walkFrames) {
            leaders[0]->transform().setPosition(leaders[0]->transform().position() +
                                                Vec3(speed * kFrame, 0, 0));
            leaders[1]->transform().setPosition(leaders[1]->transform().position() -
                                                Vec3(speed * kFrame, 0, 0));
        }
        for (std::size_t i = 0; i < members.size(); ++i) members[i]->setDestination(slots[i]->position());
        scene.tick(kFrame);
        float worst = 0.0f;
        for (std::size_t i = 0; i < members.size(); ++i) {
            const Vec3 p = members[i]->transform().position();
            worst = std::max(worst, flatDistance(p, slots[i]->position()));
            Vec3 snapped;
            if (!world.samplePosition(p, 0.05f, snapped)) out.allOnMesh = false;
        }
        if (f >= walkFrames && worst < 1.0f && out.settledAt < 0.0f)
            out.settledAt = static_cast<float>(f - walkFrames) * kFrame;
        out.worstAtEnd = worst;
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        out.positions.push_back(members[i]->transform().position());
        out.slots.push_back(slots[i]->position());
    }
    out.hash = stateHash(scene);
    return out;
}

// Both crowds pass through each other and stand on their slots on the far side soon after
// their leaders stop, without leaving the mesh.
TEST(NavFormation, CrowdsCrossingHeadOnReachTheirSlotsOnTheFarSide) {
    const CrossingRun run = runCrossing(80, 7.4f + 4.0f);
    EXPECT_GE(run.settledAt, 0.0f) << "worst member still " << run.worstAtEnd << " from its slot";
    EXPECT_LT(run.settledAt, 3.0f);
    EXPECT_LT(run.worstAtEnd, 1.0f);
    EXPECT_TRUE(run.allOnMesh);
    for (std::size_t i = 0; i < run.positions.size(); ++i) {
        const bool west = i < run.positions.size() / 2; // the first crowd started in the west
        EXPECT_EQ(run.positions[i].x > 0.0f, west) << i;
    }
}

// Crossing crowds use every part of the steering (pushes, sidesteps, searches for a way
// round); two runs must still agree to the last bit.
TEST(NavFormation, CrossingIsRepeatableBitForBit) {
    const CrossingRun a = runCrossing(60, 5.0f), b = runCrossing(60, 5.0f);
    ASSERT_EQ(a.positions.size(), b.positions.size());
    EXPECT_EQ(std::memcmp(a.positions.data(), b.positions.data(), a.positions.size() * sizeof(Vec3)), 0);
    EXPECT_EQ(a.hash, b.hash);
}

} // namespace

// Grounds and boxes that used to crash Recast, ask it for terabytes or fail only in the
// debug log: each build fails, says why, and leaves no mesh behind.
TEST_F(NavFixture, UnbuildableInputFailsWithAReason) {
    struct Case {
        const char* what;
        std::function<void(NavBuildInput&)> make;
        const char* reason;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"narrower than a cell", [](auto& in) { in.groundMin = Vec3(0), in.groundMax = Vec3(0.1f, 0, 0.1f); },
         "the ground is 0.1 by 0.1 units; the navigation needs at least 4.2 units in x and in z"},
        {"a few units wide", [](auto& in) { in.groundMin = Vec3(0), in.groundMax = Vec3(3, 0, 50); },
         "the ground is 3 by 50 units; the navigation needs at least 4.2 units"},
        {"wider than a tile",
         [](auto& in) { in.groundMin = Vec3(-350, 0, 0), in.groundMax = Vec3(350, 0, 10); },
         "the ground is 700 by 10 units; one navigation tile covers at most 614 units in x and in z "
         "(2048 cells of 0.3)"},
        {"corner at 1e20", [](auto& in) { in.groundMax = Vec3(50, 0, 1e20f); }, "one navigation tile"},
        {"infinite corner", [inf](auto& in) { in.groundMin.x = -inf; },
         "the ground's corners are not finite"},
        {"obstacle of NaN",
         [](auto& in) {
             in.obstacles.push_back({Vec3(std::nanf("")), Vec3(1)});
         },
         "obstacle 0 is not a finite box"},
        {"obstacle reaching 1e10 up",
         [](auto& in) {
             in.obstacles.push_back({Vec3(0), Vec3(1, 1e10f, 1)});
         },
         "obstacles reach"},
        {"covered by an obstacle",
         [](auto& in) {
             in.obstacles.push_back({Vec3(0, 1, 0), Vec3(60, 1, 60)});
         },
         "no walkable ground is left between the obstacles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavBuildInput in;
        c.make(in);
        EXPECT_FALSE(world.build(in));
        EXPECT_FALSE(world.built());
        EXPECT_NE(world.buildError().find(c.reason), std::string::npos) << world.buildError();
    }
    // The failure is cleared by the next good build.
    EXPECT_TRUE(world.build(NavBuildInput{}));
    EXPECT_TRUE(world.buildError().empty());
}

TEST_F(NavFixture, BuildsUpToTheLimitsItStates) {
    struct Case {
        const char* what;
        std::function<void(NavBuildInput&)> make;
    };
    const Case cases[] = {
        {"narrowest", [](auto& in) { in.groundMin = Vec3(0), in.groundMax = Vec3(4.2f, 0, 4.2f); }},
        {"a long strip", [](auto& in) { in.groundMin = Vec3(0), in.groundMax = Vec3(614, 0, 4.2f); }},
        // Boxes beyond the ground are clipped away instead of widening the grid.
        {"obstacle far off the ground",
         [](auto& in) {
             in.obstacles.push_back({Vec3(0, 1, 5000), Vec3(1)});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavBuildInput in;
        c.make(in);
        EXPECT_TRUE(world.build(in)) << world.buildError();
        Vec3 on;
        EXPECT_TRUE(world.samplePosition((in.groundMin + in.groundMax) * 0.5f, 1.0f, on));
    }
}

// Every match of a level, and every report thread playing it, shares one bake: scenes built
// from the same input at once, on several threads, get the same mesh and bake it once; an
// input that differs gets its own.
TEST(NavBakeShared, OneBakePerInputAcrossScenesAndThreads) {
    NavBuildInput in = oneHouse();
    in.groundMin = Vec3(-37.25f, 0.0f, -41.5f); // an input no other test bakes
    const std::uint64_t before = NavMeshWorld::bakeCount();
    constexpr int kScenes = 4;
    std::vector<std::unique_ptr<Context>> contexts;
    std::vector<std::unique_ptr<Scene>> scenes;
    for (int i = 0; i < kScenes; ++i) {
        contexts.push_back(Context::inMemory());
        scenes.push_back(std::make_unique<Scene>(*contexts.back()));
    }
    std::vector<std::thread> threads;
    std::vector<char> ok(kScenes, 0);
    for (int i = 0; i < kScenes; ++i)
        threads.emplace_back([&, i] { ok[i] = NavMeshWorld::of(*scenes[i]).build(in); });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kScenes; ++i) {
        ASSERT_TRUE(ok[i]);
        EXPECT_EQ(NavMeshWorld::of(*scenes[i]).detourMesh(), NavMeshWorld::of(*scenes[0]).detourMesh());
    }
    EXPECT_EQ(NavMeshWorld::bakeCount(), before + 1);

    // The shared mesh outlives the scene that baked it.
    scenes[0].reset();
    Vec3 out;
    EXPECT_TRUE(NavMeshWorld::of(*scenes[1]).samplePosition(Vec3(10.0f, 0.0f, 10.0f), 1.0f, out));

    NavBuildInput other = in;
    other.obstacles.clear();
    ASSERT_TRUE(NavMeshWorld::of(*scenes[1]).build(other));
    EXPECT_EQ(NavMeshWorld::bakeCount(), before + 2);
    EXPECT_NE(NavMeshWorld::of(*scenes[1]).detourMesh(), NavMeshWorld::of(*scenes[2]).detourMesh());
}

// Targets are looked for first in a small box round the destination; whenever that answer is
// taken it must be the full search's own, to the bit, or members' targets (and every match)
// would drift from what the full search gives.
TEST(NavNearest, TheSmallBoxFirstGivesTheFullSearchsAnswer) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    NavMeshWorld& world = NavMeshWorld::of(scene);
    const NavBuildInput in = test::housesOnGround();
    ASSERT_TRUE(world.build(in));
    NavMeshWorld::Impl m;
    ASSERT_TRUE(m.install(in, std::shared_ptr<dtNavMesh>(world.detourMesh(), [](dtNavMesh*) {})));
    const Vec3 ext(m.snapExtent, std::max(m.snapExtent, in.agentHeight * 2.0f), m.snapExtent);
    std::uint32_t state = 12345;
    auto unit = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    int quick = 0;
    for (int k = 0; k < 4000; ++k) {
        // Mostly round the houses (inside them too), some at other heights, some off the map.
        const NavBox& box = in.obstacles[static_cast<std::size_t>(k) % in.obstacles.size()];
        Vec3 p = box.center + Vec3((unit() * 2.0f - 1.0f) * (box.halfExtents.x + 3.0f), unit() * 6.0f - 3.0f,
                                   (unit() * 2.0f - 1.0f) * (box.halfExtents.z + 3.0f));
        if (k % 7 == 0) p = Vec3(unit() * 120.0f - 60.0f, 0.0f, unit() * 120.0f - 60.0f);
        const float near = unit() * unit() * 12.0f;
        dtPolyRef full = 0, fast = 0;
        Vec3 fullAt(-1.0f), fastAt(-2.0f);
        const bool found = m.nearest(p, ext, full, fullAt);
        ASSERT_EQ(m.nearestWithin(p, ext, near, fast, fastAt), found) << k;
        if (!found) continue;
        EXPECT_EQ(fast, full) << k;
        EXPECT_EQ(std::memcmp(&fastAt, &fullAt, sizeof fastAt), 0) << k;
        quick += near < ext.x;
    }
    EXPECT_GT(quick, 1000); // the small box was tried often enough to mean something
}

// The members' inside-polygon test works out all edges at once from laid-out edges; it must
// answer as the edge-by-edge test on the tile's own corners does, to the bit, on the rims too
// (corners, points on an edge's line, just either side of it).
TEST(NavShapes, LaidOutPolygonsAnswerAsTheTilesCornersDo) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    NavMeshWorld& world = NavMeshWorld::of(scene);
    NavBuildInput in;
    in.obstacles = {{Vec3(0, 2, 0), Vec3(4, 2, 4)}, {Vec3(12, 2, 3), Vec3(1, 2, 6)}};
    ASSERT_TRUE(world.build(in));
    NavMeshWorld::Impl m;
    ASSERT_TRUE(m.install(in, std::shared_ptr<dtNavMesh>(world.detourMesh(), [](dtNavMesh*) {})));
    ASSERT_NE(m.oneTile, nullptr);
    ASSERT_EQ(m.shapes.size(), static_cast<std::size_t>(m.oneTile->header->polyCount));
    auto byCorners = [&](const dtPoly& poly, float x, float z) {
        bool pos = false, neg = false;
        for (int i = 0, j = poly.vertCount - 1; i < poly.vertCount; j = i++) {
            const float* vi = &m.oneTile->verts[poly.verts[i] * 3];
            const float* vj = &m.oneTile->verts[poly.verts[j] * 3];
            const float cross = (vi[0] - vj[0]) * (z - vj[2]) - (vi[2] - vj[2]) * (x - vj[0]);
            if (cross > 0) pos = true;
            if (cross < 0) neg = true;
        }
        return !(pos && neg);
    };
    std::uint32_t state = 777;
    auto unit = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    int inside = 0, outside = 0;
    for (std::size_t ip = 0; ip < m.shapes.size(); ++ip) {
        const dtPoly& poly = m.oneTile->polys[ip];
        for (int k = 0; k < 200; ++k) {
            const int i = k % poly.vertCount, j = (i + 1) % poly.vertCount;
            const float* a = &m.oneTile->verts[poly.verts[i] * 3];
            const float* b = &m.oneTile->verts[poly.verts[j] * 3];
            const float t = k < 20 ? 0.0f : unit() * 1.4f - 0.2f;
            float x = a[0] + (b[0] - a[0]) * t, z = a[2] + (b[2] - a[2]) * t;
            if (k % 3 == 1) x = std::nextafter(x, unit() < 0.5f ? -1e9f : 1e9f);
            if (k % 3 == 2) {
                x += (unit() - 0.5f) * 4.0f;
                z += (unit() - 0.5f) * 4.0f;
            }
            const bool want = byCorners(poly, x, z);
            EXPECT_EQ(NavMeshWorld::Impl::insideShape(m.shapes[ip], x, z), want) << ip << " " << k;
            (want ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 100);
}
