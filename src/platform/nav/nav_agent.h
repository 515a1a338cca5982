#pragma once
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/nav/nav_mesh.h"

namespace throng {

// Planned: path planning through the crowd planner (leaders).
// Follow: lean steering for crowd members: slide along the mesh towards the destination,
// kept apart from one another on a grid and out of obstacle circles.
enum class NavSteering { Planned, Follow };

// Walks its own object over the navigation mesh towards a destination.
class NavMeshAgent : public Component {
public:
    float speed = 3.5f;
    float acceleration = 8.0f;
    float angularSpeed = 120.0f;
    float stoppingDistance = 0.0f;
    float radius = 0.5f;
    float height = 2.0f;
    bool isStopped = false;
    bool updatePosition = true;
    NavSteering steering = NavSteering::Planned;

    // Cheap to call every frame; re-plans only when the target moved enough.
    bool setDestination(const Vec3& target);
    Vec3 destination() const { return destination_; }
    bool hasDestination() const { return hasDestination_; }
    // Along the path (straight line for Follow); 0 without a destination.
    float remainingDistance() const;
    // Where the agent wants to go now, at up to `speed`.
    Vec3 desiredVelocity() const { return desiredVelocity_; }
    Vec3 velocity() const { return velocity_; }
    void warp(const Vec3& position);
    bool isOnNavMesh() const { return onMesh_; }
    // Drops the destination; the agent brakes to a stop.
    void resetPath();

    void onEnable() override;
    void onDisable() override;

private:
    friend class NavMeshWorld;
    friend struct NavMeshWorld::Impl;

    NavMeshWorld* world_ = nullptr;
    Vec3 destination_{0.0f};
    Vec3 position_{0.0f}; // where the agent stands on the mesh
    Vec3 velocity_{0.0f};
    Vec3 desiredVelocity_{0.0f};
    float pathRemaining_ = 0.0f; // Planned: corridor length left, refreshed each step
    bool hasDestination_ = false;
    bool destinationDirty_ = false;
    bool onMesh_ = false;
    int crowdIndex_ = -1;         // Planned: slot in the planning crowd
    unsigned int poly_ = 0;       // Follow: polygon the agent stands on (dtPolyRef)
    unsigned int targetPoly_ = 0; // polygon of the snapped destination
    Vec3 target_{0.0f};           // destination snapped onto the mesh
    std::uint64_t order_ = 0;     // registration key: creation order
};

} // namespace throng
