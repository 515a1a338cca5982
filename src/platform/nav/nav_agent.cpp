#include "platform/nav/nav_agent.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_obstacle.h"
#include "platform/nav/nav_world_impl.h"

namespace throng {

bool NavMeshAgent::setDestination(const Vec3& target) {
    if (!hasDestination_ || target != destination_) destinationDirty_ = true;
    destination_ = target;
    hasDestination_ = true;
    return world_ != nullptr && world_->built();
}

float NavMeshAgent::remainingDistance() const {
    if (!hasDestination_) return 0.0f;
    if (steering == NavSteering::Planned && crowdIndex_ >= 0 && targetValid_)
        return world_->impl().crowdState[static_cast<std::size_t>(crowdIndex_)].pathRemaining;
    const Vec3 to = targetValid_ ? target_ : destination_;
    const Vec3 from = onMesh_ ? position_ : transform().position();
    return std::hypot(to.x - from.x, to.z - from.z);
}

void NavMeshAgent::warp(const Vec3& position) {
    velocity_ = desiredVelocity_ = steerVelocity_ = Vec3(0.0f);
    if (world_ && isActiveAndEnabled() && world_->built()) {
        world_->impl().snapAgent(*this, position);
        if (!onMesh_) transform().setPosition(position);
    } else {
        transform().setPosition(position);
    }
}

void NavMeshAgent::resetPath() {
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
