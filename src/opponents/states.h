#pragma once

namespace throng {

// Base of the opponent's state machine: one object per state, owned by the controller.
class States {
public:
    virtual ~States() = default;
};

} // namespace throng
