/*
 * Holds the parts of the turning code that the inline per-frame move calls out to: conversion
 * between headings and rotations, courses shared by many bodies, and the Animator lookup. Headings
 * are angles about +y measured from +z, so 0 faces +z and a quarter turn faces +x.
 */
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

Quat CharacterLocomotion::facingFor(float yaw) {
    return glm::angleAxis(yaw, Vec3(0, 1, 0));
}

float CharacterLocomotion::headingOf(const Quat& rotation) {
    const Vec3 facing = rotation * Vec3(0, 0, 1);
    return std::atan2(facing.x, facing.z);
}

CharacterLocomotion::Course CharacterLocomotion::Course::sharedBy(const Vec3& desiredVelocity) {
    Course course(desiredVelocity);
    // Below the turn threshold there is no heading, so faces stays false and the identity rotation
    // is not taken for a real one.
    if (course.turns) {
        course.facing = facingFor(course.heading);
        course.faces = true;
    }
    return course;
}

void CharacterLocomotion::move(const Vec3& desiredVelocity, bool /*crouch*/, bool /*jump*/) {
    move(Course(desiredVelocity));
}

void CharacterLocomotion::findAnimator(std::uint64_t additions) {
    GameObject& self = gameObject();
    Animator* animator = self.getComponent<Animator>();
    if (animator != animator_) {
        animator_ = animator;
        if (animator) forwardIndex_ = animator->floatIndex("Forward");
    }
    // Until the object is born this stays false, and every move repeats the lookup.
    animatorKnown_ = self.born();
    animatorAdditions_ = additions;
}

} // namespace throng
