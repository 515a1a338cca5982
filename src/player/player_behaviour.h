#pragma once
#include "platform/core/component.h"

namespace throng {

// The player's leader and crowd. (Being filled in with the crowd steering and upgrades.)
class PlayerBehaviour : public Component {
public:
    bool followerAI = true;
};

} // namespace throng
