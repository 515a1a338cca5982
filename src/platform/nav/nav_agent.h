#pragma once
#include <cmath>
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/nav/nav_mesh.h"

namespace throng {

// Planned: path planning through the crowd planner (leaders).
// Follow: lean steering for crowd members: slide along the mesh towards the destination,
// kept apart from one another, turning aside from oncoming ones, out of obstacle circles.
enum class NavSteering : std::uint8_t { Planned, Follow };

// Walks its own object over the navigation mesh towards a destination.
//
// The agent moves its object in the navigation step (before the trigger pass), keeping it on
// the mesh surface. Moving the object from outside counts as a warp to the new spot.
class NavMeshAgent : public Component {
public:
    float speed = 3.5f;
    float acceleration = 8.0f;
    float angularSpeed = 120.0f; // degrees per second, for updateRotation
    float stoppingDistance = 0.0f;
    float radius = 0.5f;
    float height = 2.0f;
    bool isStopped = false;
    bool updatePosition = true;
    // Planned agents turn their object towards their motion; members are turned by their
    // locomotion instead, so Follow agents leave the rotation alone.
    bool updateRotation = true;
    NavSteering steering = NavSteering::Planned;

    // Cheap to call every frame; re-plans only when the target moved enough. Inline, as
    // every member's step calls it.
    bool setDestination(const Vec3& target) {
        if (!hasDestination_ || target != destination_) destinationDirty_ = true;
        destination_ = target;
        hasDestination_ = true;
        return world_ != nullptr && world_->built();
    }
    Vec3 destination() const { return destination_; }
    bool hasDestination() const { return hasDestination_; }
    // Along the path (straight line for Follow); 0 without a destination.
    float remainingDistance() const {
        if (!hasDestination_) return 0.0f;
        if (steering == NavSteering::Planned && crowdIndex_ >= 0 && targetValid_) return pathRemaining();
        const Vec3 to = targetValid_ ? target_ : destination_;
        const Vec3 from = onMesh_ ? position_ : transform().position();
        return flatLength(to.x - from.x, to.z - from.z);
    }
    // Where the agent wants to go now, at up to `speed`.
    Vec3 desiredVelocity() const { return desiredVelocity_; }
    Vec3 velocity() const { return velocity_; }
    // Puts the agent at the mesh point nearest to `position` at once, at rest.
    void warp(const Vec3& position);
    bool isOnNavMesh() const { return onMesh_; }
    // Drops the destination; the agent brakes to a stop.
    void resetPath();

    void onEnable() override;
    void onDisable() override;

private:
    friend struct NavMeshWorld::Impl;
    friend class NavMeshWorld;

    float pathRemaining() const; // a leader's, as the planner last measured it

    // What every navigation step reads and writes comes first, so an agent's step touches as
    // few cache lines as it can; what only leaders or detours use follows. The fields are
    // packed to 232 bytes, a pool block of 29 units: a field more spills into the next one.
    // What only the planner's agents need (the last request, the parameters handed over,
    // whether a path is walked or the agent parked, the path's length left) the navigation world keeps by
    // planning slot, so the crowd's members do not carry it.
    Vec3 destination_{0.0f};
    Vec3 position_{0.0f}; // where the agent stands on the mesh (last written to the object)
    Vec3 velocity_{0.0f};
    Vec3 desiredVelocity_{0.0f};
    Vec3 steerVelocity_{0.0f};    // Follow: integrated seek velocity, without the separation pushes
    Vec3 target_{0.0f};           // destination snapped onto the mesh
    unsigned int poly_ = 0;       // polygon the agent stands on
    unsigned int targetPoly_ = 0; // polygon of target_
    float blockedTime_ = 0.0f;    // Follow: how long walls or other agents have been eating its steps
    float planWait_ = 0.0f;       // Follow: after a search found no way round, wait this long
    int crowdIndex_ = -1;
    std::int8_t cornerCount_ = 0; // of corners_, at most 4
    std::int8_t cornerIndex_ = 0;
    bool hasDestination_ = false;
    bool destinationDirty_ = false;
    bool onMesh_ = false;
    bool targetValid_ = false;
    float detourAge_ = 0.0f; // here, it fills the gap before world_

    NavMeshWorld* world_ = nullptr;
    Vec3 corners_[4];         // Follow: detour around a wall, corner by corner
    Vec3 detourGoal_{0.0f};   // target the detour was planned for
    std::uint32_t order_ = 0; // creation order of the object (its id), for stepping order
};

} // namespace throng
