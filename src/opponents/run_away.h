#pragma once
#include <utility>

#include "opponents/states.h"

namespace throng {

// Flees: straight away from the target while it is in sight, then to a random house, and back
// to Idle once near that house.
class RunAway : public States {
public:
    template <class... Args>
    explicit RunAway(Args&&... args) : States(std::forward<Args>(args)...) {
        names = STATE::RUNAWAY;
        begin();
    }

    Ref<GameObject> currentCheckPoint; // the house to flee to
    float limit = 0.0f;                // 1 once a flight house is drawn, 0 again when the target shows up

    float dangerDistane = 160.0f;

    void Enter() override;
    void Update() override;
    void Exit() override;

private:
    void begin();
};

} // namespace throng
