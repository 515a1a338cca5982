#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/system.h"

class dtNavMesh;

namespace throng {

class Scene;
class NavMeshAgent;
class NavMeshObstacle;

// A static obstacle (a house footprint), axis-aligned.
struct NavBox {
    Vec3 center;
    Vec3 halfExtents;
    friend bool operator==(const NavBox&, const NavBox&) = default;
};

// What the level hands to the mesh builder: flat ground and the boxes standing on it.
struct NavBuildInput {
    Vec3 groundMin{-50, 0, -50}, groundMax{50, 0, 50}; // flat walkable ground at groundMin.y
    std::vector<NavBox> obstacles;
    float agentRadius = 0.5f, agentHeight = 2.0f, cellSize = 0.3f, cellHeight = 0.2f;
    friend bool operator==(const NavBuildInput&, const NavBuildInput&) = default;
};

// The level's walkable surface and the agents moving on it.
//
// The mesh is one Recast tile over the ground with every house footprint cut out (walls,
// floor inside and roof alike), kept an agent radius away from the walls. Planned agents
// walk paths on DetourCrowd; Follow agents (crowd members) steer straight at their targets
// over the surface, kept apart on a grid over the crowd, turn aside from oncoming neighbours,
// and search a path only when walls or other agents keep holding them up.
// Agents and obstacles register themselves while enabled; each physics step moves every
// agent in creation order, so the same inputs always give the same positions.
class NavMeshWorld : public SceneSystem {
public:
    NavMeshWorld();
    explicit NavMeshWorld(Scene& scene);
    ~NavMeshWorld() override;
    NavMeshWorld(const NavMeshWorld&) = delete;
    NavMeshWorld& operator=(const NavMeshWorld&) = delete;

    // Creates and registers it on first use.
    static NavMeshWorld& of(Scene& scene);
    int order() const override { return 50; }

    // Builds the mesh with Recast; false (and a Log line) on failure. Registered agents are
    // put back onto the new mesh. A mesh already baked in this process from the same input is
    // shared instead of baked again.
    bool build(const NavBuildInput& input);
    // Why the last build failed, in words for the level's author; empty after a success.
    const std::string& buildError() const;
    bool built() const;
    // A level load drops the old level's mesh: a level that builds none has none.
    void levelLoading() override;
    // Nearest mesh point within maxDistance (real distance, not just the search box).
    bool samplePosition(const Vec3& p, float maxDistance, Vec3& out) const;
    // Walkable straight-line path from a towards b over the mesh: the reachable point
    // (stops at walls and cut-outs). False when a is off the mesh.
    bool raycast(const Vec3& a, const Vec3& b, Vec3& hit) const;

    void physicsStep(float dt) override;

    // Registration, done by the components themselves.
    void addAgent(NavMeshAgent& agent);
    void removeAgent(NavMeshAgent& agent);
    void addObstacle(NavMeshObstacle& obstacle);
    void removeObstacle(NavMeshObstacle& obstacle);

    std::size_t agentCount() const;
    // What the members' steering looked at in the last step, for measurements: members
    // steered, and neighbour candidates (grid entries) they went through.
    struct FollowCounts {
        std::size_t members = 0, candidates = 0;
    };
    FollowCounts followCounts() const;
    // Planned agents currently held by the path-planning crowd.
    std::size_t plannedAgentCount() const;
    const NavBuildInput& input() const;
    // The Detour mesh itself, for tools and measurements; null before a build. Shared with
    // every scene built from the same input: read it, never change it.
    dtNavMesh* detourMesh() const;
    // Meshes baked so far by this process (shared ones counted once).
    static std::uint64_t bakeCount();
    // Keeps every bake of this process in `folder` too, and takes a kept one from there
    // instead of baking (a file that does not match exactly is baked again and replaced).
    // Empty, the default: bakes live only as long as the process.
    static void keepBakesIn(const std::filesystem::path& folder);

    struct Impl; // Recast/Detour state, kept out of this header

private:
    friend class NavMeshAgent;
    Impl& impl() const { return *impl_; }
    std::unique_ptr<Impl> impl_;
};

} // namespace throng
