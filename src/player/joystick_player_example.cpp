/*
 * Each physics step reads the stick once, passes its axis sizes to the crowd, and then either
 * moves the character controller or sets the leader on the crown's spot. A missing stick counts as
 * one at rest.
 */
#include "player/joystick_player_example.h"

#include <cmath>

#include "platform/core/time.h"
#include "player/player_behaviour.h"

namespace throng {

namespace {
constexpr float kZeroLength = 0.00001f;
constexpr float kMoveThreshold = 0.1f;
} // namespace

void JoystickPlayerExample::fixedUpdate() {
    const Joystick* stick = variableJoystick.get();
    x = stick ? stick->horizontal() : 0.0f;
    y = stick ? stick->vertical() : 0.0f;
    if (PlayerBehaviour* crowd = playerControl.get()) {
        crowd->x = std::abs(x);
        crowd->y = std::abs(y);
    }

    // Normalised before scaling: the stick picks the direction, never the speed.
    Vec3 direction(x, 0.0f, y);
    // A stick at (0.3, 0.4) has length 0.5 and gives (0.6, 0, 0.8); one at rest would divide by
    // zero, hence the guard.
    const float length = glm::length(direction);
    direction = length > kZeroLength ? direction / length : Vec3(0.0f);

    CharacterController* ctrl = characterCtrl.get();
    if (!ctrl) return;
    if (glm::length(direction) >= kMoveThreshold) {
        ctrl->move(direction * speed * time().fixedDeltaTime);
    } else if (const GameObject* c = crown.get()) {
        Transform& leader = ctrl->transform();
        const Vec3 spot = c->transform().position();
        // The leader keeps its own height; only x and z come from the crown.
        leader.setPosition({spot.x, leader.position().y, spot.z});
    }
}

} // namespace throng
