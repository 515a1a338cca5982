#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace throng {

// Moves its object by a displacement, sliding along solid (non-trigger) box colliders and
// keeping inside the map bounds of the scene's PhysicsWorld. Seen from above it is a circle of
// `radius`; it collides with a box whose height range meets its own upright capsule (`height`,
// centred on position + center). It is not a trigger participant itself: give the object a
// CapsuleCollider for that.
class CharacterController : public Component {
public:
    float radius = 0.5f;
    float height = 2.0f;
    Vec3 center{0.0f};

    void move(const Vec3& displacement);
    // True when the last move was shortened by a box or the map bounds.
    bool collidedLastMove() const { return collided_; }

private:
    bool collided_ = false;
};

} // namespace throng
