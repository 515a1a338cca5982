#pragma once
#include <utility>

#include "opponents/states.h"

namespace throng {

// Chooses a house and walks to it: a player's house no rival is heading for, else a random
// house or the nearest one not yet ours. On the way it flees from a target at least as large,
// pursues a smaller player's leader (and a smaller rival when `rdecision` says fight), and
// starts capturing once near the house with nobody in sight.
class Patrol : public States {
public:
    template <class... Args>
    explicit Patrol(Args&&... args) : States(std::forward<Args>(args)...) {
        names = STATE::PATROL;
    }

    int count = 0;                     // the target's crowd, when last seen smaller than ours
    Ref<GameObject> currentCheckPoint; // the house we walk to
    float distance = 22.0f;            // from the leader to the house, measured every frame
    int rdecision = 0;                 // 0 to 99, drawn on entry

    void Enter() override;
    void Update() override;
    void Exit() override;
};

} // namespace throng
