#include "platform/anim/locomotion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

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
bool sameBits(const Quat& a, const Quat& b) {
    return std::memcmp(&a, &b, sizeof(Quat)) == 0;
}
bool sameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
// The rotation about +y by yaw. One copy of the code, so that a rotation worked out once for a
// shared course is the very one each body would work out for itself.
[[gnu::noinline]] Quat facingFor(float yaw) {
    return glm::angleAxis(yaw, Vec3(0, 1, 0));
}
// The heading a rotation faces, for a body turned by something else since we wrote its rotation.
// Kept out of the frame's path, which then saves fewer registers.
[[gnu::noinline]] float headingOf(const Quat& rotation) {
    const Vec3 facing = rotation * Vec3(0, 0, 1);
    return std::atan2(facing.x, facing.z);
}
} // namespace

CharacterLocomotion::Course::Course(const Vec3& desiredVelocity) {
    const Vec2 ground(desiredVelocity.x, desiredVelocity.z);
    speed = glm::length(ground);
    turns = speed > kTurnThreshold;
    if (turns) heading = std::atan2(ground.x, ground.y);
}

CharacterLocomotion::Course CharacterLocomotion::Course::sharedBy(const Vec3& desiredVelocity) {
    Course course(desiredVelocity);
    if (course.turns) {
        course.facing = facingFor(course.heading);
        course.faces = true;
    }
    return course;
}

void CharacterLocomotion::move(const Vec3& desiredVelocity, bool /*crouch*/, bool /*jump*/) {
    move(Course(desiredVelocity));
}

void CharacterLocomotion::move(const Course& course) {
    forward_ = maxSpeed > 0.0f ? std::clamp(course.speed / maxSpeed, 0.0f, 1.0f) : 0.0f;

    GameObject& self = gameObject();
    if (course.turns) {
        Transform& t = self.transform();
        const Quat now = t.rotation();
        const float current = now != written_ ? headingOf(now) : yaw_;
        // Shortest signed turn, limited by this frame's share of the turn speed.
        float delta = shortestTurn(course.heading - current);
        const float maxStep = glm::radians(movingTurnSpeed) * self.scene().time().deltaTime;
        delta = std::clamp(delta, -maxStep, maxStep);
        float yaw = current + delta;
        if (yaw > glm::pi<float>()) yaw -= 2.0f * glm::pi<float>();
        if (yaw < -glm::pi<float>()) yaw += 2.0f * glm::pi<float>();
        // A body already facing the way, still turned as we left it, would be given the very
        // rotation it has: the sine and cosine are only worked out for a new heading.
        const bool unchanged =
            writtenAsRoot_ && !t.parent() && sameBits(yaw, yaw_) && sameBits(now, written_);
        yaw_ = yaw;
        if (!unchanged) {
            // A body turned all the way to a shared course takes the rotation made for it.
            t.setRotation(course.faces && sameBits(yaw_, course.heading) ? course.facing : facingFor(yaw_));
            written_ = t.rotation();
            writtenAsRoot_ = !t.parent();
        }
    }

    // The object's own Animator, looked up again only when components were added to objects in
    // play (or before this one's birth, when more may still come).
    const std::uint64_t additions = self.scene().lateComponentAdditions();
    if (!animatorKnown_ || additions != animatorAdditions_) findAnimator(additions);
    if (animator_) animator_->setFloat(forwardIndex_, forward_);
}

void CharacterLocomotion::findAnimator(std::uint64_t additions) {
    GameObject& self = gameObject();
    Animator* animator = self.getComponent<Animator>();
    if (animator != animator_) {
        animator_ = animator;
        if (animator) forwardIndex_ = animator->floatIndex("Forward");
    }
    animatorKnown_ = self.born();
    animatorAdditions_ = additions;
}

} // namespace throng
