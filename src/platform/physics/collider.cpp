/*
 * Keeps a collider registered with its scene's PhysicsWorld from enabling to disabling.
 */
#include "platform/physics/collider.h"

#include "platform/core/scene.h"

namespace throng {

Collider::~Collider() {
    // Unlike removeCollider, forget delivers no trigger exits.
    if (world_) world_->forget(*this);
}

void Collider::onEnable() {
    PhysicsWorld::of(scene()).addCollider(*this);
}

void Collider::onDisable() {
    if (world_) world_->removeCollider(*this);
}

} // namespace throng
