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
        const Quat now = t.rotation();
        float current = yaw_;
        if (now != written_) {
            const Vec3 facing = now * Vec3(0, 0, 1);
            current = std::atan2(facing.x, facing.z);
        }
        const float wanted = std::atan2(ground.x, ground.y);
        // Shortest signed turn, limited by this frame's share of the turn speed.
        float delta = std::remainder(wanted - current, 2.0f * glm::pi<float>());
        const float maxStep = glm::radians(movingTurnSpeed) * time().deltaTime;
        delta = std::clamp(delta, -maxStep, maxStep);
        yaw_ = current + delta;
        if (yaw_ > glm::pi<float>()) yaw_ -= 2.0f * glm::pi<float>();
        if (yaw_ < -glm::pi<float>()) yaw_ += 2.0f * glm::pi<float>();
        t.setRotation(glm::angleAxis(yaw_, Vec3(0, 1, 0)));
        written_ = t.rotation();
    }

    if (Animator* animator = gameObject().getComponent<Animator>()) {
        if (animator != animator_) {
            animator_ = animator;
            forwardIndex_ = animator->floatIndex("Forward");
        }
        animator->setFloat(forwardIndex_, forward_);
    }
}

} // namespace throng
