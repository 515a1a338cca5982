#pragma once
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/physics/physics_world.h"

namespace throng {

enum class ColliderShape : std::uint8_t { Sphere, Capsule, Box };

// A volume on an object. Registers with the scene's PhysicsWorld while it is in play (enabled
// on an active object). Triggers report enter/stay/exit to the components of both objects;
// solid (non-trigger) boxes also block character controllers.
class Collider : public Component {
    friend class PhysicsWorld;
    friend struct PhysicsWorld::Impl;
    // Per trigger step (enter, stay, exit): a bit for each of the object's first 32 components
    // that may handle it. A component found to run the empty base step loses its bit for good,
    // so delivery never reads it again; components are only ever appended to an object, so a
    // place keeps its component and places not yet filled keep their bits. Delivery reads them
    // with the owner: they lie right after the component's own fields, often in its line.
    std::uint32_t handlers_[3] = {~0u, ~0u, ~0u};

public:
    bool isTrigger = false;
    Vec3 center{0.0f}; // offset from the object's world position

    ~Collider() override;
    void onEnable() override;
    void onDisable() override;

    ColliderShape shape() const { return shape_; }
    // True while the collider takes part in the physics step.
    bool registered() const { return registered_; }
    // Delivery-order key: the object's creation order, then the collider's place among the
    // object's components. Set when the collider registers.
    std::uint64_t order() const { return order_; }

protected:
    explicit Collider(ColliderShape shape) : shape_(shape) {}

private:
    PhysicsWorld* world_ = nullptr; // the world it was last registered with
    std::uint64_t order_ = 0;       // sort key: object creation order, then place among its components
    std::uint32_t proxy_ = ~0u;     // index in the world's last step, ~0u when not part of it
    ColliderShape shape_;
    bool registered_ = false;
};

class SphereCollider : public Collider {
public:
    SphereCollider() : Collider(ColliderShape::Sphere) {}
    float radius = 0.5f;
};

// Upright (along y), centred on position + center; height includes the round ends.
class CapsuleCollider : public Collider {
public:
    CapsuleCollider() : Collider(ColliderShape::Capsule) {}
    float radius = 0.5f;
    float height = 2.0f;
};

// Axis-aligned in world space, centred on position + center. House bodies are solid boxes;
// a box can also be a trigger.
class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(ColliderShape::Box) {}
    Vec3 size{1.0f};
};

} // namespace throng
