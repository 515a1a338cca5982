#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace throng {

class PhysicsWorld;

// A point body of unit mass moved by the physics step: impulses change its velocity, drag slows
// it, gravity (optional) pulls it down onto the ground at y = 0. Kinematic bodies are not moved
// and ignore impulses.
class Rigidbody : public Component {
public:
    Vec3 velocity{0.0f};
    float drag = 0.0f; // per second: velocity shrinks by a factor 1 / (1 + drag * dt) each step
    bool useGravity = false;
    bool isKinematic = false;

    ~Rigidbody() override;
    void onEnable() override;
    void onDisable() override;

    // Impulse on unit mass: velocity += impulse.
    void addForce(const Vec3& impulse);
    // The impulse is given in the object's own axes (+z forward, +x right, +y up).
    void addRelativeForce(const Vec3& localImpulse);

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
};

} // namespace throng
