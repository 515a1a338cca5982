#pragma once
#include "platform/core/component.h"

namespace throng {

// Turns the on-screen stick into the leader's movement. (Being filled in.)
class JoystickPlayerExample : public Component {
public:
    float speed = 6.0f;
};

} // namespace throng
