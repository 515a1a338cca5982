#pragma once
#include <utility>

#include "opponents/states.h"

namespace throng {

// Chases the current target. A target whose crowd has fallen below five is eliminated outright,
// wherever it stands, with its whole crowd; equal crowds make us flee; a chase of the player's
// leader gives way to a new patrol as soon as the pursuit clock passes 2.
class Persue : public States {
public:
    template <class... Args>
    explicit Persue(Args&&... args) : States(std::forward<Args>(args)...) {
        names = STATE::PURSUE;
        begin();
    }

    int count = 0; // the target's crowd, read every frame

    void Enter() override;
    void Update() override;
    void Exit() override;

private:
    void begin();
};

// Stops the leader and turns it towards the first target; back to Idle once that target is
// out of reach. No state hands over to it.
class Attack : public States {
public:
    template <class... Args>
    explicit Attack(Args&&... args) : States(std::forward<Args>(args)...) {
        names = STATE::ATTACK;
    }

    float rotationSpeed = 2.0f;

    void Enter() override;
    void Update() override;
    void Exit() override;
};

} // namespace throng
