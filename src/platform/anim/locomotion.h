#pragma once
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace throng {

// Turns a humanoid towards the way it is asked to go and drives its own Animator's "Forward"
// (ground speed over maxSpeed, 0..1). It never translates: the navigation agent moves the body.
class CharacterLocomotion : public Component {
public:
    // Below this ground speed a humanoid keeps its heading rather than spin on noise.
    static constexpr float kTurnThreshold = 1e-3f;

    float movingTurnSpeed = 360.0f; // degrees per second
    float maxSpeed = 3.5f;          // ground speed that plays the full run

    // A velocity's ground speed and heading, worked out once for every body sent the same way
    // (a rival's members all run with their leader's velocity).
    struct Course {
        // Inline: the player's walk makes one for every member, every frame.
        explicit Course(const Vec3& desiredVelocity) {
            const float x = desiredVelocity.x, z = desiredVelocity.z;
            speed = glm::length(Vec2(x, z));
            turns = speed > kTurnThreshold;
            if (turns) heading = std::atan2(x, z);
        }
        // A course many bodies take: the rotation that faces its heading is worked out once too,
        // for every body that turns all the way to it (most of a running crowd, most frames).
        static Course sharedBy(const Vec3& desiredVelocity);
        float speed = 0.0f;   // length of the ground part
        float heading = 0.0f; // the way it points, when fast enough to turn to
        bool turns = false;
        bool faces = false; // facing holds the rotation made from heading
        Quat facing{1.0f, 0.0f, 0.0f, 0.0f};
    };

    // Once per frame. Crouch and jump are accepted and ignored: crowd members never ask for them.
    void move(const Vec3& desiredVelocity, bool crouch, bool jump);
    void move(const Course& course);

    float forwardAmount() const { return forward_; }

private:
    // Kept out of line, away from the frame's path (which is inline, below): the lookup runs only
    // when components were added, the heading is read back only from a rotation someone else
    // wrote, and the rotation about +y has one copy of its code, so that a rotation worked out
    // once for a shared course is the very one each body would work out for itself.
    [[gnu::noinline]] void findAnimator(std::uint64_t additions);
    [[gnu::noinline]] static float headingOf(const Quat& rotation);
    [[gnu::noinline]] static Quat facingFor(float yaw);

    float forward_ = 0.0f;
    // The heading last written and the rotation it was written as: while the object still has
    // that rotation, the heading is read from here rather than worked out of the rotation.
    float yaw_ = 0.0f;
    Quat written_{0.0f, 0.0f, 0.0f, 0.0f}; // no rotation is written yet
    bool writtenAsRoot_ = false;           // written_ is exactly the rotation made from yaw_
    // The animator's "Forward", by place.
    Animator* animator_ = nullptr;
    int forwardIndex_ = -1;
    bool animatorKnown_ = false;
    std::uint64_t animatorAdditions_ = 0; // the scene's late additions when animator_ was found
};

namespace locomotion {
// The remainder of a turn by a full turn, for turns within two full turns either way (two
// headings in -pi..pi): one step of a full turn, exact (the difference of two floats within a
// factor of two of each other is), so it equals std::remainder, sign of a zero included,
// without its general loop.
inline float shortestTurn(float turn) {
    constexpr float kFull = 2.0f * glm::pi<float>();
    constexpr float kHalf = glm::pi<float>();
    if (!(std::fabs(turn) <= kFull)) return std::remainder(turn, kFull);
    if (turn > kHalf) return turn - kFull;
    if (turn < -kHalf) return turn == -kFull ? -0.0f : turn + kFull; // the remainder keeps the sign
    return turn;
}
inline bool sameBits(const Quat& a, const Quat& b) {
#if defined(__SSE2__)
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&a));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&b));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(x, y)) == 0xffff;
#else
    return std::memcmp(&a, &b, sizeof(Quat)) == 0;
#endif
}
// a != b, component by component as floats (a NaN differs from everything, -0 equals +0), in
// one wide compare rather than four with their branches.
inline bool differs(const Quat& a, const Quat& b) {
#if defined(__SSE2__)
    static_assert(sizeof(Quat) == 4 * sizeof(float));
    const __m128 x = _mm_loadu_ps(reinterpret_cast<const float*>(&a));
    const __m128 y = _mm_loadu_ps(reinterpret_cast<const float*>(&b));
    return _mm_movemask_ps(_mm_cmpneq_ps(x, y)) != 0;
#else
    return a != b;
#endif
}
inline bool sameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
} // namespace locomotion

// Inline: every crowd member's step calls it, once a frame.
inline void CharacterLocomotion::move(const Course& course) {
    forward_ = maxSpeed > 0.0f ? std::clamp(course.speed / maxSpeed, 0.0f, 1.0f) : 0.0f;

    GameObject& self = gameObject();
    if (course.turns) {
        Transform& t = self.transform();
        const bool root = t.parent() == nullptr;
        const Quat now = root ? t.localRotation() : t.rotation();
        const float current = locomotion::differs(now, written_) ? headingOf(now) : yaw_;
        // Shortest signed turn, limited by this frame's share of the turn speed.
        float delta = locomotion::shortestTurn(course.heading - current);
        const float maxStep = glm::radians(movingTurnSpeed) * self.scene().time().deltaTime;
        delta = std::clamp(delta, -maxStep, maxStep);
        float yaw = current + delta;
        if (yaw > glm::pi<float>()) yaw -= 2.0f * glm::pi<float>();
        if (yaw < -glm::pi<float>()) yaw += 2.0f * glm::pi<float>();
        // A body already facing the way, still turned as we left it, would be given the very
        // rotation it has: the sine and cosine are only worked out for a new heading.
        const bool unchanged =
            writtenAsRoot_ && root && locomotion::sameBits(yaw, yaw_) && locomotion::sameBits(now, written_);
        yaw_ = yaw;
        if (!unchanged) {
            // A body turned all the way to a shared course takes the rotation made for it.
            const Quat facing =
                course.faces && locomotion::sameBits(yaw, course.heading) ? course.facing : facingFor(yaw);
            t.setRotation(facing);
            // A root's rotation is the one just written, bit for bit.
            written_ = root ? facing : t.rotation();
            writtenAsRoot_ = root;
        }
    }

    // The object's own Animator, looked up again only when components were added to objects in
    // play (or before this one's birth, when more may still come).
    const std::uint64_t additions = self.scene().lateComponentAdditions();
    if (!animatorKnown_ || additions != animatorAdditions_) findAnimator(additions);
    if (animator_) animator_->setFloat(forwardIndex_, forward_);
}

} // namespace throng
