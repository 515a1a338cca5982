#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <optional>
#include <vector>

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

namespace {

// Where the arena's crowd stands: the formation's sunflower of slots around the leader, as
// the level builder lays it out (1.2 units between neighbours).
std::vector<Vec3> formation(int members, Vec3 around) {
    std::vector<Vec3> out;
    const float golden = 3.14159265f * (3.0f - std::sqrt(5.0f));
    for (int i = 0; i < members; ++i) {
        const float r = 1.2f * 0.56f * std::sqrt(float(i) + 3.0f), a = golden * float(i);
        out.push_back(around + Vec3(r * std::cos(a), 0.0f, r * std::sin(a)));
    }
    return out;
}

float reach(const std::vector<Vec3>& crowd, Vec3 around) {
    float r = 0.0f;
    for (const Vec3& p : crowd) r = std::max(r, std::hypot(p.x - around.x, p.z - around.z));
    return r + 1.0f; // a figure's width past its slot, as the window frames it
}

} // namespace

// The follow camera stands further back the larger the crowd, and a crowd of 300 (feet and
// heads) stays inside the part of the view the HUD leaves free, landscape and portrait alike.
TEST(FollowCamera, StandsBackWithTheCrowdAndKeepsEveryMemberInView) {
    const Vec3 leader(30.0f, 0.0f, -12.0f);
    for (const Vec2 screen : {Vec2(1280.0f, 720.0f), Vec2(400.0f, 700.0f)}) {
        SCOPED_TRACE(screen.x > screen.y ? "landscape" : "portrait");
        const float aspect = screen.x / screen.y;
        float last = 0.0f, first = 0.0f;
        for (const int members : {7, 60, 150, 300}) {
            SCOPED_TRACE(members);
            const auto crowd = formation(members, leader);
            FollowCamera camera;
            camera.follow(leader, 0.0f);
            camera.frame(reach(crowd, leader), aspect, 0.0f);
            const float distance = glm::length(camera.eye() - leader);
            EXPECT_GE(distance, last);
            if (members == 7) first = distance;
            if (members == 300) {
                EXPECT_GT(distance, first * 1.5f);
            }
            last = distance;
            const glm::mat4 vp = camera.viewProjection(aspect);
            for (const Vec3& member : crowd)
                for (const float height : {0.0f, camera.figureHeight}) {
                    const auto p = project(vp, member + Vec3(0.0f, height, 0.0f), screen);
                    ASSERT_TRUE(p.has_value());
                    EXPECT_GT(p->x, 0.0f);
                    EXPECT_LT(p->x, screen.x);
                    // Below the clock and the leaderboard along the top.
                    EXPECT_GT(p->y, screen.y * 0.15f);
                    EXPECT_LT(p->y, screen.y);
                }
        }
    }
}

// The view eases: out quickly when the crowd grows, back in slowly when it shrinks, and never
// closer than its own offset.
TEST(FollowCamera, EasesOutAndBackIn) {
    FollowCamera camera;
    camera.follow(Vec3(0.0f), 0.0f);
    camera.frame(3.0f, 16.0f / 9.0f, 0.0f);
    EXPECT_FLOAT_EQ(camera.scale(), 1.0f);
    const float wide = camera.scaleToFrame(20.0f, 16.0f / 9.0f);
    ASSERT_GT(wide, 1.5f);
    camera.frame(20.0f, 16.0f / 9.0f, 0.1f);
    const float afterGrowing = camera.scale();
    EXPECT_GT(afterGrowing, 1.0f);
    EXPECT_LT(afterGrowing, wide); // not in one jump
    for (int i = 0; i < 300; ++i) camera.frame(20.0f, 16.0f / 9.0f, 1.0f / 60.0f);
    EXPECT_NEAR(camera.scale(), wide, 0.01f);
    camera.frame(3.0f, 16.0f / 9.0f, 0.1f);
    const float closingStep = wide - camera.scale();
    EXPECT_GT(closingStep, 0.0f);
    EXPECT_LT(closingStep, afterGrowing - 1.0f); // closes in more slowly than it stood back
}

// The window's camera rig looks back along its offset at the leader.
TEST(FollowCamera, ARigLookingFromItsOffsetSeesTheLeaderInTheMiddle) {
    const Vec3 offset(0.0f, 23.0f, -17.0f);
    const Vec3 leader(5.0f, 0.0f, 9.0f);
    const glm::mat4 vp = viewProjection(leader + offset, lookingFrom(offset), 40.0f, kScreen.x / kScreen.y);
    const auto p = project(vp, leader, kScreen);
    ASSERT_TRUE(p.has_value());
    EXPECT_NEAR(p->x, kScreen.x * 0.5f, 0.5f);
    EXPECT_NEAR(p->y, kScreen.y * 0.5f, 0.5f);
}
