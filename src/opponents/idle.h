#pragma once
#include <utility>

#include "opponents/states.h"

namespace throng {

// Waits for the match to start, then hands over at once: to RunAway when a target at least as
// large is in sight, to Patrol otherwise.
class Idle : public States {
public:
    template <class... Args>
    explicit Idle(Args&&... args) : States(std::forward<Args>(args)...) {
        names = STATE::IDLE;
    }

    void Enter() override;
    void Update() override;
    void Exit() override;
};

} // namespace throng
