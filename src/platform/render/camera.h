#pragma once
#include <optional>

#include "platform/core/math.h"

namespace throng::render {

// Follows a point from above and behind (the -z side), easing towards it so that the view
// doesn't jump when the leader does. World +x shows to the right and +z away from the viewer.
class FollowCamera {
public:
    Vec3 offset{0.0f, 23.0f, -17.0f};
    float fovDegrees = 50.0f;
    float ease = 6.0f; // how quickly the view catches up, per second

    void follow(const std::optional<Vec3>& target, float dt);
    glm::mat4 viewProjection(float aspect) const;
    Vec3 eye() const { return focus_ + offset; }
    Vec3 focus() const { return focus_; }

private:
    Vec3 focus_{0.0f};
    bool placed_ = false;
};

// The view through a camera standing at `eye`, looking along its rotation's +z with its +y up
// (the scene's own camera), with a vertical field of view in degrees.
glm::mat4 viewProjection(const Vec3& eye, const Quat& rotation, float fovDegrees, float aspect);

// How far from the screen's centre a projected point still counts, in half-screens (1 is the
// edge): what is drawn around one just outside (a ring, a puff) may reach into the picture.
constexpr float kOverlayReach = 1.5f;

// A world point on screen, in pixels from the top left; none when it is behind the camera or
// further outside the view than `kOverlayReach`.
std::optional<Vec2> project(const glm::mat4& viewProjection, const Vec3& world, Vec2 screen);

} // namespace throng::render
