#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/anim/locomotion.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/render_model/renderers.h"

using namespace throng;

namespace {

struct AnimFixture : ::testing::Test {
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
};

// Heading in degrees around +y, 0 = +z, 90 = +x.
float headingDegrees(const Transform& t) {
    const Vec3 f = t.forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

} // namespace

TEST(AnimatorTest, FloatsAndTriggersAreKeptByName) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    Animator& a = scene.createObject("house").addComponent<Animator>();
    EXPECT_EQ(a.getFloat("Forward"), 0.0f);
    a.setFloat("Forward", 0.25f);
    a.setFloat("Turn", -1.0f);
    a.setFloat("Forward", 0.75f);
    EXPECT_EQ(a.getFloat("Forward"), 0.75f);
    EXPECT_EQ(a.getFloat("Turn"), -1.0f);

    // Places stay with their parameters, whichever was made first.
    const int turn = a.floatIndex("Turn"), forward = a.floatIndex("Forward");
    a.setFloat(turn, 2.0f);
    a.setFloat(forward, 0.5f);
    a.setFloat(a.floatIndex("Lean"), 3.0f);
    EXPECT_EQ(a.getFloat("Turn"), 2.0f);
    EXPECT_EQ(a.getFloat("Forward"), 0.5f);
    EXPECT_EQ(a.getFloat("Lean"), 3.0f);
    EXPECT_EQ(a.floatIndex("Turn"), turn);

    EXPECT_FALSE(a.isTriggerSet("Captured"));
    a.setTrigger("Captured");
    a.setTrigger("Captured");
    EXPECT_TRUE(a.isTriggerSet("Captured"));
    a.resetTrigger("Captured");
    EXPECT_FALSE(a.isTriggerSet("Captured")); // set twice is still one trigger
}

TEST_F(AnimFixture, LocomotionDrivesForwardFromGroundSpeed) {
    GameObject& member = scene.createObject("member");
    auto& loco = member.addComponent<CharacterLocomotion>();
    auto& anim = member.addComponent<Animator>();
    scene.birth();
    struct Case {
        Vec3 v;
        float forward;
    };
    // maxSpeed 3.5: half speed plays half the run, vertical speed does not count, faster clamps.
    for (const Case& c :
         {Case{{1.75f, 0, 0}, 0.5f}, Case{{0, 9, 0}, 0.0f}, Case{{0, 0, -7}, 1.0f}, Case{{0, 0, 0}, 0.0f}}) {
        loco.move(c.v, false, false);
        EXPECT_NEAR(anim.getFloat("Forward"), c.forward, 1e-6f) << c.v.x << "," << c.v.y << "," << c.v.z;
    }
}

TEST_F(AnimFixture, LocomotionTurnsAtMostItsTurnSpeedAndNeverTranslates) {
    GameObject& member = scene.createObject("member");
    member.transform().setPosition({3, 0, 4});
    auto& loco = member.addComponent<CharacterLocomotion>();
    loco.movingTurnSpeed = 90.0f;
    scene.birth();
    scene.setMaximumDeltaTime(1.0f); // let one frame be half a second long
    scene.tick(0.5f);                // deltaTime 0.5 s: 45 degrees per move

    loco.move({1, 0, 0}, false, false); // wants +x (90 degrees)
    EXPECT_NEAR(headingDegrees(member.transform()), 45.0f, 1e-3f);
    loco.move({1, 0, 0}, true, true);
    EXPECT_NEAR(headingDegrees(member.transform()), 90.0f, 1e-3f);
    loco.move({1, 0, 0}, false, false); // arrived: stays, no overshoot
    EXPECT_NEAR(headingDegrees(member.transform()), 90.0f, 1e-3f);
    // From +x towards -x-z (-135): the short way round passes 180, so one step reaches 135.
    loco.move({-1, 0, -1}, false, false);
    EXPECT_NEAR(headingDegrees(member.transform()), 135.0f, 1e-3f);
    loco.move({0, 0, 0}, false, false); // standing still keeps the heading
    EXPECT_NEAR(headingDegrees(member.transform()), 135.0f, 1e-3f);
    EXPECT_EQ(member.transform().position(), Vec3(3, 0, 4));
}

TEST_F(AnimFixture, EachRendererOwnsItsMaterial) {
    auto& a = scene.createObject("a").addComponent<SkinnedMeshRenderer>();
    auto& b = scene.createObject("b").addComponent<SkinnedMeshRenderer>();
    TextureRef red = makeTexture("red", {1, 0, 0, 1});
    a.material().mainTexture = red;
    EXPECT_EQ(a.material().mainTexture, red);
    EXPECT_EQ(b.material().mainTexture, nullptr);
}

TEST(LocomotionCompareTest, WideQuaternionComparesGiveTheScalarAnswers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Quat> quats = {
        {1, 0, 0, 0},     {-0.0f, 0, 0, 0},         {0, 0, 0, 0},
        {1, 0, -0.0f, 0}, {0.5f, 0.5f, 0.5f, 0.5f}, {1, 0, 0, 1e-45f},
        {nan, 0, 0, 0},   {1, 0, 0, nan},           {0.70710677f, 0, 0.70710677f, 0},
    };
    for (const Quat& a : quats)
        for (const Quat& b : quats) {
            EXPECT_EQ(locomotion::differs(a, b), a != b) << a.w << "," << a.x << "," << a.y << "," << a.z;
            EXPECT_EQ(locomotion::sameBits(a, b), std::memcmp(&a, &b, sizeof(Quat)) == 0);
        }
}

TEST_F(AnimFixture, LocomotionUnderAParentTurnsInTheWorld) {
    // A parented body writes its world rotation through its parent's: the heading read back
    // from the world rotation is the one it was turned to.
    GameObject& holder = scene.createObject("holder");
    holder.transform().setRotation(glm::angleAxis(glm::radians(30.0f), Vec3(0, 1, 0)));
    GameObject& member = scene.createObject("member", &holder.transform());
    auto& loco = member.addComponent<CharacterLocomotion>();
    loco.movingTurnSpeed = 3600.0f;
    scene.birth();
    scene.tick(1.0f / 60.0f);
    for (int i = 0; i < 3; ++i) {
        loco.move({1, 0, 0}, false, false);
        EXPECT_NEAR(headingDegrees(member.transform()), 90.0f, 1e-3f);
    }
}
