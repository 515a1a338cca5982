#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <optional>

#include "platform/render/camera.h"

using namespace throng;
using namespace throng::render;

namespace {

constexpr Vec2 kScreen{1280.0f, 720.0f};

// A scene camera high over the map, looking down at 50 degrees, as the arena's stands.
struct SceneCamera {
    Vec3 eye{0.0f, 16.0f, 0.0f};
    Quat rotation = glm::angleAxis(glm::radians(50.0f), Vec3(1, 0, 0));
    glm::mat4 vp = viewProjection(eye, rotation, 60.0f, kScreen.x / kScreen.y);

    Vec3 forward() const { return rotation * Vec3(0, 0, 1); }
    Vec3 up() const { return rotation * Vec3(0, 1, 0); }
    // The world point that shows at a place of the screen (-1..1 edge to edge, y up).
    Vec3 at(Vec2 ndc, float depth = 0.5f) const {
        const glm::vec4 p = glm::inverse(vp) * glm::vec4(ndc, depth, 1.0f);
        return Vec3(p) / p.w;
    }
};

// Rings, plates and puffs are drawn flat around projected points, sized by how far a step of
// one unit moves on screen. Out to the side, close to the camera's plane, that step is
// thousands of pixels: such a point must not project, or its puff covers the whole picture.
TEST(Project, PointsOnAndJustOffTheScreenProjectFarOnesDoNot) {
    const SceneCamera cam;
    struct Case {
        const char* what;
        Vec3 world;
        std::optional<Vec2> pixel; // none: not projected
    };
    const Case cases[] = {
        {"the middle of the view", cam.at({0.0f, 0.0f}), Vec2(640.0f, 360.0f)},
        {"the top left corner", cam.at({-1.0f, 1.0f}), Vec2(0.0f, 0.0f)},
        {"a little beyond the right edge", cam.at({1.3f, 0.0f}), Vec2(1280.0f * 1.15f, 360.0f)},
        {"a little below the bottom edge", cam.at({0.0f, -1.4f}), Vec2(640.0f, 720.0f * 1.2f)},
        {"far to the right", cam.at({2.0f, 0.0f}), std::nullopt},
        {"behind the camera", cam.eye - cam.forward() * 5.0f, std::nullopt},
        // A captured house's puff on the ground behind and below the view: 24 units away,
        // under two in front of the camera's plane.
        {"beside the camera's plane", cam.eye + cam.forward() * 1.8f - cam.up() * 22.0f, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Vec2> p = project(cam.vp, c.world, kScreen);
        ASSERT_EQ(p.has_value(), c.pixel.has_value());
        if (!p) continue;
        EXPECT_NEAR(p->x, c.pixel->x, 0.5f);
        EXPECT_NEAR(p->y, c.pixel->y, 0.5f);
    }
}

} // namespace
