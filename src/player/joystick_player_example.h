#pragma once
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/input/joystick.h"
#include "platform/physics/character_controller.h"

namespace throng {

class PlayerBehaviour;

// Turns the stick into the leader's movement, every physics step: full speed in whatever
// direction the stick points, and back onto the crown's spot while the stick rests.
// Starts switched off; the match manager switches it on at game start.
class JoystickPlayerExample : public Component {
public:
    float speed = 6.0f;
    Ref<Joystick> variableJoystick;
    float x = 0.0f; // the stick as read in the last physics step, -1..1
    float y = 0.0f;
    Ref<CharacterController> characterCtrl;
    Ref<PlayerBehaviour> playerControl; // receives the size of each axis
    Ref<GameObject> crown;              // where the leader stands while the stick rests

    void fixedUpdate() override;
};

} // namespace throng
