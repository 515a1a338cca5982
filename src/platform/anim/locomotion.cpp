#include "platform/anim/locomotion.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/animator.h"
#include "platform/core/game_object.h"
#include "platform/core/time.h"

namespace throng {

namespace {
// Below this ground speed a humanoid keeps its heading rather than spin on noise.
constexpr float kTurnThreshold = 1e-3f;
} // namespace

void CharacterLocomotion::move(const Vec3& desiredVelocity, bool /*crouch*/, bool /*jump*/) {
    const Vec2 ground(desiredVelocity.x, desiredVelocity.z);
    const float speed = glm::length(ground);
    forward_ = maxSpeed > 0.0f ? std::clamp(speed / maxSpeed, 0.0f, 1.0f) : 0.0f;

    if (speed > kTurnThreshold) {
        Transform& t = transform();
        const Vec3 facing = t.forward();
        const float current = std::atan2(facing.x, facing.z);
        const float wanted = std::atan2(ground.x, ground.y);
        // Shortest signed turn, limited by this frame's share of the turn speed.
        float delta = std::remainder(wanted - current, 2.0f * glm::pi<float>());
        const float maxStep = glm::radians(movingTurnSpeed) * time().deltaTime;
        delta = std::clamp(delta, -maxStep, maxStep);
        t.setRotation(glm::angleAxis(current + delta, Vec3(0, 1, 0)));
    }

    if (Animator* animator = gameObject().getComponent<Animator>()) animator->setFloat("Forward", forward_);
}

} // namespace throng
