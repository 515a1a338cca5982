#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace throng {

// Turns a humanoid towards the way it is asked to go and drives its own Animator's "Forward"
// (ground speed over maxSpeed, 0..1). It never translates: the navigation agent moves the body.
class CharacterLocomotion : public Component {
public:
    float movingTurnSpeed = 360.0f; // degrees per second
    float maxSpeed = 3.5f;          // ground speed that plays the full run

    // Once per frame. Crouch and jump are accepted and ignored: crowd members never ask for them.
    void move(const Vec3& desiredVelocity, bool crouch, bool jump);

    float forwardAmount() const { return forward_; }

private:
    float forward_ = 0.0f;
};

} // namespace throng
