/*
 * Ties agents and obstacles to their scene's navigation world while they are enabled; warps and
 * path lengths go through that world's state.
 */
#include "platform/nav/nav_agent.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_obstacle.h"
#include "platform/nav/nav_world_impl.h"

namespace throng {

float NavMeshAgent::pathRemaining() const {
    return world_->impl().crowdState[static_cast<std::size_t>(crowdIndex_)].pathRemaining;
}

void NavMeshAgent::warp(const Vec3& position) {
    velocity_ = desiredVelocity_ = steerVelocity_ = Vec3(0.0f);
    if (world_ && isActiveAndEnabled() && world_->built()) {
        world_->impl().snapAgent(*this, position);
        // Still off the mesh after the snap, so the object is put at the asked position itself.
        if (!onMesh_) transform().setPosition(position);
    } else {
        transform().setPosition(position);
    }
}

void NavMeshAgent::resetPath() {
    // The velocities are left as they are, so a Follow agent slows down by its acceleration over
    // the next steps.
    hasDestination_ = false;
    destinationDirty_ = false;
    targetValid_ = false;
}

void NavMeshAgent::onEnable() {
    NavMeshWorld::of(scene()).addAgent(*this);
}

void NavMeshAgent::onDisable() {
    if (world_) world_->removeAgent(*this);
}

void NavMeshObstacle::onEnable() {
    NavMeshWorld::of(scene()).addObstacle(*this);
}

void NavMeshObstacle::onDisable() {
    if (world_) world_->removeObstacle(*this);
}

} // namespace throng
