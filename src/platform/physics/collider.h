#pragma once
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace throng {

class PhysicsWorld;

// A volume on an object. Registers with the scene's PhysicsWorld while it is in play (enabled
// on an active object). Triggers report enter/stay/exit to the components of both objects;
// solid (non-trigger) boxes also block character controllers.
class Collider : public Component {
public:
    bool isTrigger = false;
    Vec3 center{0.0f}; // offset from the object's world position

    ~Collider() override;
    void onEnable() override;
    void onDisable() override;

    // True while the collider takes part in the physics step.
    bool registered() const { return world_ != nullptr; }

protected:
    Collider() = default;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    std::uint64_t order_ = 0; // sort key: object creation order, then place among its components
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
};

// Upright (along y), centred on position + center; the round ends are included in height.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
};

// Axis-aligned in world space, centred on position + center. House bodies are solid boxes;
// a box can also be a trigger.
class BoxCollider : public Collider {
public:
    Vec3 size{1.0f};
};

} // namespace throng
