/*
 * Drives a leader with a virtual stick and checks where it ends up after a number of fixed steps.
 * Off centre, the stick moves the leader its way at 6 units a second, however small the tilt, and
 * the crowd component receives the sizes of both axes. At rest, the leader is put at the crown's x
 * and z on each step. The fixture connects the components before scene.birth(), then ticks once
 * before the test body starts.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/input/joystick.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "player/joystick_player_example.h"
#include "player/player_behaviour.h"
#include "rules/teams.h"

using namespace throng;

namespace {

// The leader on open ground with the stick, the crowd component it reports to and a crown.
struct MovementFixture : ::testing::Test {
    static constexpr float kStep = 0.02f; // one physics step per frame

    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    GameObject& leader = scene.createObject(kOurPlayer);
    JoystickPlayerExample& movement = leader.addComponent<JoystickPlayerExample>();
    CharacterController& ctrl = leader.addComponent<CharacterController>();
    PlayerBehaviour& crowd = leader.addComponent<PlayerBehaviour>();
    VirtualJoystick& stick = scene.createObject("Joystick").addComponent<VirtualJoystick>();
    GameObject& crown = scene.createObject("Crown");

    MovementFixture() {
        PhysicsWorld::of(scene);
        // The crowd has no members here, and with its steps on that would end the match; these
        // tests need only the axis values it receives.
        crowd.followerAI = false;
        movement.variableJoystick = &stick;
        movement.characterCtrl = &ctrl;
        movement.playerControl = &crowd;
        movement.crown = &crown;
        leader.transform().setPosition({1, 0.5f, 2});
        // Differs from the leader in all three coordinates, so a height wrongly taken from the
        // crown would show as 7 instead of 0.5.
        crown.transform().setPosition({-3, 7, 9});
        scene.birth();
        scene.tick(kStep);
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) scene.tick(kStep);
    }
};

} // namespace

TEST_F(MovementFixture, AnyStickOffCentreMovesAtFullSpeed) {
    struct Case {
        float h, v;
        Vec3 direction;
    };
    const float d = 1.0f / std::sqrt(2.0f);
    // The diagonal must not be faster: -1, -1 moves 6 / sqrt(2), about 4.24, along each axis, and
    // 6 in all.
    for (const Case& c : {Case{0.05f, 0.0f, {1, 0, 0}}, Case{-1.0f, -1.0f, {-d, 0, -d}},
                          Case{0.0f, 0.3f, {0, 0, 1}}, Case{0.6f, -0.8f, {0.6f, 0, -0.8f}}}) {
        SCOPED_TRACE(::testing::Message() << c.h << "," << c.v);
        stick.setAxes(c.h, c.v);
        // The leader is not put back between cases, so each one measures from where the last
        // ended.
        const Vec3 before = leader.transform().position();
        steps(50); // one second
        const Vec3 moved = leader.transform().position() - before;
        EXPECT_NEAR(moved.x, c.direction.x * 6.0f, 1e-3f);
        EXPECT_NEAR(moved.y, 0.0f, 1e-6f);
        EXPECT_NEAR(moved.z, c.direction.z * 6.0f, 1e-3f);
        EXPECT_EQ(movement.x, c.h);
        EXPECT_EQ(movement.y, c.v);
        // The movement keeps the signed axes while the crowd gets their sizes: for -1, -1 it
        // receives 1, 1.
        EXPECT_EQ(crowd.x, std::abs(c.h));
        EXPECT_EQ(crowd.y, std::abs(c.v));
    }
}

TEST_F(MovementFixture, StickAtRestPutsTheLeaderOnTheCrownKeepingItsHeight) {
    stick.setAxes(1, 0);
    // Ten steps carry the leader 1.2 units along x, so its return to the crown is a visible jump
    // within one step.
    steps(10);
    stick.release();
    steps(1);
    EXPECT_EQ(leader.transform().position(), Vec3(-3, 0.5f, 9));
    crown.transform().setPosition({5, 1, -5}); // followed at every step while the stick rests
    steps(1);
    EXPECT_EQ(leader.transform().position(), Vec3(5, 0.5f, -5));
    EXPECT_EQ(crowd.x, 0.0f);
    EXPECT_EQ(crowd.y, 0.0f);
}

TEST_F(MovementFixture, SwitchedOffItLeavesTheLeaderAlone) {
    movement.setEnabled(false);
    const Vec3 before = leader.transform().position();
    stick.setAxes(1, 1);
    steps(10);
    EXPECT_EQ(leader.transform().position(), before);
    // Covers the resting stick as well: switched on, this step would put the leader at {5, 0.5,
    // -5}.
    crown.transform().setPosition({5, 1, -5});
    stick.release();
    steps(1);
    EXPECT_EQ(leader.transform().position(), before);
}
