#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace throng::render {

void FollowCamera::follow(const std::optional<Vec3>& target, float dt) {
    if (!target) return; // keep the last view when the target leaves play
    if (!placed_) {
        focus_ = *target;
        placed_ = true;
        return;
    }
    const float k = 1.0f - std::exp(-ease * std::max(dt, 0.0f));
    focus_ += (*target - focus_) * k;
}

namespace {

glm::mat4 mirrored(const glm::mat4& proj, const glm::mat4& view) {
    // The game's world is left-handed (+x right when looking along +z); mirror x on screen.
    return glm::scale(glm::mat4(1.0f), Vec3(-1.0f, 1.0f, 1.0f)) * proj * view;
}

} // namespace

glm::mat4 FollowCamera::viewProjection(float aspect) const {
    const glm::mat4 proj = glm::perspective(glm::radians(fovDegrees), std::max(aspect, 0.1f), 0.5f, 400.0f);
    return mirrored(proj, glm::lookAt(eye(), focus_, Vec3(0, 1, 0)));
}

glm::mat4 viewProjection(const Vec3& eye, const Quat& rotation, float fovDegrees, float aspect) {
    const glm::mat4 proj = glm::perspective(glm::radians(fovDegrees), std::max(aspect, 0.1f), 0.5f, 400.0f);
    return mirrored(proj, glm::lookAt(eye, eye + rotation * Vec3(0, 0, 1), rotation * Vec3(0, 1, 0)));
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
