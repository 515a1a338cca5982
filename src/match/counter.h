#pragma once
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/ui/ui.h"

namespace throng {

// The match clock: counts the match down in whole seconds and ends it at zero. Writing 0 to
// `_myTime` from outside ends the match at the next one-second tick.
class Counter : public Component {
public:
    Ref<Text> countTime;         // shows the seconds left
    int _myTime = 50;            // seconds left
    Ref<GameObject> pointsTable; // results table, shown at the end
    Ref<GameObject> inGameScore; // in-match leaderboard, hidden at the end
    Ref<GameObject> player;      // taken out of play at the end

    void start() override;

private:
    Sequence countdown();
    void endMatch();
};

} // namespace throng
