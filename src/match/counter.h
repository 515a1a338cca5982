#pragma once
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/ui/ui.h"

namespace throng {

// The match clock: counts the match down in whole seconds and ends it at zero. Writing 0 to
// `_myTime` from outside ends the match at the next one-second tick, once the countdown runs:
// a countdown that starts on 0 or less ends at once without the end actions.
class Counter : public Component {
public:
    Ref<Text> countTime;         // shows the seconds left
    int _myTime = 50;            // seconds left
    Ref<GameObject> pointsTable; // results table, shown at the end
    Ref<GameObject> inGameScore; // in-match leaderboard, hidden at the end
    Ref<GameObject> player;      // taken out of play at the end

    void start() override;

    // True while the countdown runs: from the clock's first frame, when there was time left,
    // until it ends (or dies with the clock's object). Whoever ends a match early writes 0 only
    // while this holds; a 0 written before would make the countdown start on 0 and end without
    // its end actions.
    bool counting() const { return counting_; }
    // True from the moment the end actions begin: the match is decided, and what the results
    // table then takes out of play (the crowds, the rival leaders) is not eliminated.
    bool ended() const { return ended_; }

private:
    Sequence countdown();
    void endMatch();

    bool counting_ = false;
    bool ended_ = false;
};

} // namespace throng
