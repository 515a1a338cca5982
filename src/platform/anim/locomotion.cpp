#include "platform/anim/locomotion.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/animator.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"

namespace throng {

namespace {
// Below this ground speed a humanoid keeps its heading rather than spin on noise.
constexpr float kTurnThreshold = 1e-3f;

// The remainder of a turn by a full turn, for turns within two full turns either way (two
// headings in -pi..pi): one step of a full turn, exact (the difference of two floats within a
// factor of two of each other is), so it equals std::remainder, sign of a zero included,
// without its general loop.
float shortestTurn(float turn) {
    constexpr float kFull = 2.0f * glm::pi<float>();
    constexpr float kHalf = glm::pi<float>();
    if (!(std::fabs(turn) <= kFull)) return std::remainder(turn, kFull);
    if (turn > kHalf) return turn - kFull;
    if (turn < -kHalf) return turn == -kFull ? -0.0f : turn + kFull; // the remainder keeps the sign
    return turn;
}
} // namespace

void CharacterLocomotion::move(const Vec3& desiredVelocity, bool /*crouch*/, bool /*jump*/) {
    const Vec2 ground(desiredVelocity.x, desiredVelocity.z);
    const float speed = glm::length(ground);
    forward_ = maxSpeed > 0.0f ? std::clamp(speed / maxSpeed, 0.0f, 1.0f) : 0.0f;

    GameObject& self = gameObject();
    if (speed > kTurnThreshold) {
        Transform& t = self.transform();
        const Quat now = t.rotation();
        float current = yaw_;
        if (now != written_) {
            const Vec3 facing = now * Vec3(0, 0, 1);
            current = std::atan2(facing.x, facing.z);
        }
        const float wanted = std::atan2(ground.x, ground.y);
        // Shortest signed turn, limited by this frame's share of the turn speed.
        float delta = shortestTurn(wanted - current);
        const float maxStep = glm::radians(movingTurnSpeed) * self.scene().time().deltaTime;
        delta = std::clamp(delta, -maxStep, maxStep);
        yaw_ = current + delta;
        if (yaw_ > glm::pi<float>()) yaw_ -= 2.0f * glm::pi<float>();
        if (yaw_ < -glm::pi<float>()) yaw_ += 2.0f * glm::pi<float>();
        t.setRotation(glm::angleAxis(yaw_, Vec3(0, 1, 0)));
        written_ = t.rotation();
    }

    // The object's own Animator, looked up again only when components were added to objects in
    // play (or before this one's birth, when more may still come).
    const std::uint64_t additions = self.scene().lateComponentAdditions();
    if (!animatorKnown_ || additions != animatorAdditions_) {
        Animator* animator = self.getComponent<Animator>();
        if (animator != animator_) {
            animator_ = animator;
            if (animator) forwardIndex_ = animator->floatIndex("Forward");
        }
        animatorKnown_ = self.born();
        animatorAdditions_ = additions;
    }
    if (animator_) animator_->setFloat(forwardIndex_, forward_);
}

} // namespace throng
