// Placeholder bodies so dependants link while the trigger code lands.
#include "platform/physics/physics_world.h"

#include "platform/core/scene.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace throng {

struct PhysicsWorld::Impl {};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::PhysicsWorld(Scene&) : PhysicsWorld() {}
PhysicsWorld::~PhysicsWorld() = default;
PhysicsWorld& PhysicsWorld::of(Scene& scene) {
    if (auto* w = scene.system<PhysicsWorld>()) return *w;
    return scene.addSystem<PhysicsWorld>(scene);
}
void PhysicsWorld::setLayerCollision(int, int, bool) {}
bool PhysicsWorld::layersCollide(int, int) const {
    return true;
}
void PhysicsWorld::setMapBounds(const Vec3&, const Vec3&) {}
bool PhysicsWorld::hasMapBounds() const {
    return false;
}
Vec3 PhysicsWorld::mapMin() const {
    return Vec3(0.0f);
}
Vec3 PhysicsWorld::mapMax() const {
    return Vec3(0.0f);
}
void PhysicsWorld::physicsStep(float) {}
void PhysicsWorld::setGridCellSize(float) {}
float PhysicsWorld::gridCellSize() const {
    return 1.0f;
}
void PhysicsWorld::addCollider(Collider&) {}
void PhysicsWorld::removeCollider(Collider&) {}
void PhysicsWorld::addBody(Rigidbody&) {}
void PhysicsWorld::removeBody(Rigidbody&) {}
Vec3 PhysicsWorld::slideMove(const Vec3& from, const Vec3& d, float, float, float, int,
                             bool& collided) const {
    collided = false;
    return from + d;
}
std::size_t PhysicsWorld::colliderCount() const {
    return 0;
}
std::size_t PhysicsWorld::bodyCount() const {
    return 0;
}
std::vector<std::pair<Collider*, Collider*>> PhysicsWorld::contacts() const {
    return {};
}
std::size_t PhysicsWorld::contactCount() const {
    return 0;
}

Collider::~Collider() = default;
void Collider::onEnable() {}
void Collider::onDisable() {}
Rigidbody::~Rigidbody() = default;
void Rigidbody::onEnable() {}
void Rigidbody::onDisable() {}
void Rigidbody::addForce(const Vec3& impulse) {
    velocity += impulse;
}
void Rigidbody::addRelativeForce(const Vec3& local) {
    velocity += transform().rotation() * local;
}
void CharacterController::move(const Vec3& d) {
    transform().setPosition(transform().position() + d);
}

} // namespace throng
