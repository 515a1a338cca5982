/*
 * Joins a body to its scene's physics world on enable, and turns impulses into velocity changes.
 */
#include "platform/physics/rigidbody.h"

#include "platform/core/scene.h"
#include "platform/physics/physics_world.h"

namespace throng {

Rigidbody::~Rigidbody() {
    if (world_) world_->forget(*this);
}

void Rigidbody::onEnable() {
    PhysicsWorld::of(scene()).addBody(*this);
}

void Rigidbody::onDisable() {
    if (world_) world_->removeBody(*this);
}

void Rigidbody::addForce(const Vec3& impulse) {
    if (!isKinematic) velocity += impulse;
}

void Rigidbody::addRelativeForce(const Vec3& localImpulse) {
    // Going through addForce applies the kinematic check to local impulses too.
    addForce(transform().rotation() * localImpulse);
}

} // namespace throng
