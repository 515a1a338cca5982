#pragma once
#include "platform/core/component.h"

namespace throng {

// The opponent leader's controller. For now it holds what the match flow needs of it: the
// flag that keeps the opponent idle until the match is released.
class Ai : public Component {
public:
    bool startGame = false;
};

} // namespace throng
