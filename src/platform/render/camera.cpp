#include "platform/render/camera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <numbers>

namespace throng::render {

namespace {

constexpr float kNear = 0.5f, kFar = 600.0f;

glm::mat4 mirrored(const glm::mat4& proj, const glm::mat4& view) {
    // The game's world is left-handed (+x right when looking along +z); mirror x on screen.
    return glm::scale(glm::mat4(1.0f), Vec3(-1.0f, 1.0f, 1.0f)) * proj * view;
}

glm::mat4 lookFrom(const Vec3& eye, const Vec3& at, float fovDegrees, float aspect) {
    const glm::mat4 proj = glm::perspective(glm::radians(fovDegrees), std::max(aspect, 0.1f), kNear, kFar);
    return mirrored(proj, glm::lookAt(eye, at, Vec3(0, 1, 0)));
}

float eased(float from, float to, float rate, float dt) {
    return from + (to - from) * (1.0f - std::exp(-rate * std::max(dt, 0.0f)));
}

} // namespace

void FollowCamera::follow(const std::optional<Vec3>& target, float dt) {
    if (!target) return; // keep the last view when the target leaves play
    if (!placed_) {
        focus_ = *target;
        placed_ = true;
        return;
    }
    focus_ += (*target - focus_) * (1.0f - std::exp(-ease * std::max(dt, 0.0f)));
}

float FollowCamera::scaleToFrame(float radius, float aspect) const {
    // Points around the rim of the crowd, at its feet and its heads.
    constexpr int kRim = 16;
    std::array<Vec3, kRim * 2> rim;
    for (int i = 0; i < kRim; ++i) {
        const float a = 2.0f * std::numbers::pi_v<float> * float(i) / float(kRim);
        const Vec3 p(std::cos(a) * radius, 0.0f, std::sin(a) * radius);
        rim[std::size_t(i) * 2] = p;
        rim[std::size_t(i) * 2 + 1] = p + Vec3(0.0f, figureHeight, 0.0f);
    }
    auto fits = [&](float s) {
        const glm::mat4 vp = lookFrom(offset * s, Vec3(0.0f), fovDegrees, aspect);
        for (const Vec3& p : rim) {
            const glm::vec4 c = vp * glm::vec4(p, 1.0f);
            if (c.w <= kNear) return false;
            const float x = c.x / c.w, y = c.y / c.w;
            if (std::abs(x) > margins.side || y > margins.top || y < -margins.bottom) return false;
        }
        return true;
    };
    if (fits(1.0f)) return 1.0f;
    if (!fits(farthest)) return farthest;
    float lo = 1.0f, hi = farthest; // lo does not fit, hi does
    for (int i = 0; i < 24; ++i) {
        const float mid = 0.5f * (lo + hi);
        (fits(mid) ? hi : lo) = mid;
    }
    return hi;
}

void FollowCamera::frame(float radius, float aspect, float dt) {
    const float wanted = scaleToFrame(radius, aspect);
    if (!framed_) {
        scale_ = wanted;
        framed_ = true;
        return;
    }
    scale_ = eased(scale_, wanted, wanted > scale_ ? pullBack : closeIn, dt);
}

glm::mat4 FollowCamera::viewProjection(float aspect) const {
    return lookFrom(eye(), focus_, fovDegrees, aspect);
}

glm::mat4 viewProjection(const Vec3& eye, const Quat& rotation, float fovDegrees, float aspect) {
    const glm::mat4 proj = glm::perspective(glm::radians(fovDegrees), std::max(aspect, 0.1f), kNear, kFar);
    return mirrored(proj, glm::lookAt(eye, eye + rotation * Vec3(0, 0, 1), rotation * Vec3(0, 1, 0)));
}

Quat lookingFrom(const Vec3& offset) {
    // Turned about the vertical to face back along the offset, then pitched down towards it.
    const Vec3 back = -offset;
    const float yaw = std::atan2(back.x, back.z);
    const float down = std::atan2(-back.y, std::hypot(back.x, back.z));
    return glm::angleAxis(yaw, Vec3(0, 1, 0)) * glm::angleAxis(down, Vec3(1, 0, 0));
}

std::optional<Vec2> project(const glm::mat4& viewProjection, const Vec3& world, Vec2 screen) {
    const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
    if (clip.w <= 0.01f) return std::nullopt;
    const Vec2 ndc(clip.x / clip.w, clip.y / clip.w);
    // Far outside the view, close to the camera's plane, the screen stretches without bound: a
    // house off to the side would come out thousands of pixels wide and cover the picture.
    if (std::abs(ndc.x) > kOverlayReach || std::abs(ndc.y) > kOverlayReach) return std::nullopt;
    return Vec2((ndc.x * 0.5f + 0.5f) * screen.x, (0.5f - ndc.y * 0.5f) * screen.y);
}

} // namespace throng::render
