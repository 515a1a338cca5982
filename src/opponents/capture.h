#pragma once
#include <utility>

#include "opponents/states.h"

namespace throng {

class EnemyCapture;
class PlayerCapture;

// Takes the nearest house not yet ours: starts its capture clock in our colour on the first
// frame, gives up (fleeing or pursuing) as soon as a target shows up, and once the progress has
// passed 98 finishes the take-over on the next frame: colour, textures, owner tag and one or
// two new members for us.
class Capture : public States {
public:
    template <class... Args>
    explicit Capture(Args&&... args) : States(std::forward<Args>(args)...) {
        names = STATE::CAPTURING;
    }

    int limit = 0; // 1 once the set-up has run
    Ref<EnemyCapture> loadingBar;
    Ref<PlayerCapture> playerCaputring;
    Ref<GameObject> currentCheckPoint;
    bool captured = false;
    Color previousColor{0.0f, 0.0f, 0.0f, 0.0f}; // the clock's colour on a house the player owned

    void Enter() override;
    void Update() override;
    void Exit() override;

private:
    bool setUp();
    void takeOver();
};

} // namespace throng
