#pragma once
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace throng {

class Animator;

// Turns a humanoid towards the way it is asked to go and drives its own Animator's "Forward"
// (ground speed over maxSpeed, 0..1). It never translates: the navigation agent moves the body.
class CharacterLocomotion : public Component {
public:
    float movingTurnSpeed = 360.0f; // degrees per second
    float maxSpeed = 3.5f;          // ground speed that plays the full run

    // A velocity's ground speed and heading, worked out once for every body sent the same way
    // (a rival's members all run with their leader's velocity).
    struct Course {
        explicit Course(const Vec3& desiredVelocity);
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
    // Kept out of line: the frame's path runs it only when components were added.
    [[gnu::noinline]] void findAnimator(std::uint64_t additions);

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

} // namespace throng
