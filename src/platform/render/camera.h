#pragma once
#include <optional>

#include "platform/core/math.h"

namespace throng::render {

// Where a framed crowd may reach on screen, in half-screens from the centre (1 is the edge):
// the HUD's boxes take the top and the sides' markers the outer rim.
struct FrameMargins {
    float side = 0.82f;
    float top = 0.62f;
    float bottom = 0.82f;
};

// Follows a point from above and behind (the -z side), easing towards it so that the view
// doesn't jump when the leader does. World +x shows to the right and +z away from the viewer.
// It also frames a crowd standing around that point: the larger the crowd, the further back
// and up it stands along its offset, easing out quickly and back in slowly.
class FollowCamera {
public:
    // A narrow view keeps figures near the edges upright instead of smeared over the ground.
    Vec3 offset{0.0f, 23.0f, -17.0f};
    float fovDegrees = 40.0f;
    float ease = 6.0f;     // how quickly the view catches up, per second
    float pullBack = 2.5f; // how quickly it stands back for a growing crowd, per second
    float closeIn = 0.8f;  // how quickly it comes closer again, per second
    float figureHeight = 2.2f;
    float farthest = 6.0f; // the most it stands back, as a multiple of `offset`
    FrameMargins margins;

    void follow(const std::optional<Vec3>& target, float dt);
    // Eases the distance towards the one that frames a crowd within `radius` of the target.
    void frame(float radius, float aspect, float dt);
    glm::mat4 viewProjection(float aspect) const;
    Vec3 eye() const { return focus_ + offset * scale_; }
    Vec3 focus() const { return focus_; }
    float scale() const { return scale_; }
    // The multiple of `offset` at which a ground disc of `radius` (figures standing on it)
    // fits inside the margins; never closer than 1.
    float scaleToFrame(float radius, float aspect) const;

private:
    Vec3 focus_{0.0f};
    float scale_ = 1.0f;
    bool placed_ = false, framed_ = false;
};

// The view through a camera standing at `eye`, looking along its rotation's +z with its +y up
// (the scene's own camera), with a vertical field of view in degrees.
glm::mat4 viewProjection(const Vec3& eye, const Quat& rotation, float fovDegrees, float aspect);

// The rotation of a camera at `offset` from the point it looks at, upright.
Quat lookingFrom(const Vec3& offset);

// How far from the screen's centre a projected point still counts, in half-screens (1 is the
// edge): what is drawn around one just outside (a ring, a puff) may reach into the picture.
constexpr float kOverlayReach = 1.5f;

// A world point on screen, in pixels from the top left; none when it is behind the camera or
// further outside the view than `kOverlayReach`.
std::optional<Vec2> project(const glm::mat4& viewProjection, const Vec3& world, Vec2 screen);

} // namespace throng::render
