#pragma once
#include <vector>

#include "match/counter.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/ui/ui.h"

namespace throng {

// Declared only: the player and opponent components may themselves reach the match manager.
class Ai;
class JoystickPlayerExample;
class PlayerBehaviour;

// The spine of a level: places the opponents, reports the level start, releases the match,
// ends it when every opponent is gone and reports the level end.
class GameManager : public Component {
public:
    // The running level's match manager, set on its first frame; empty once it is destroyed.
    static inline thread_local Ref<GameManager> instance;

    Ref<JoystickPlayerExample> playerControl; // enabled at game start
    Ref<PlayerBehaviour> playerAiControl;     // its crowd steering turned on at game start
    std::vector<Ref<Ai>> enemyControls;       // the five opponents
    Ref<GameObject> inGameUi;                 // shown at game start
    Ref<GameObject> StartingUi;               // hidden at game start
    Ref<GameObject> counterClock;             // the clock's display, shown at game start
    Ref<Canvas> orderSet;                     // sent to the back at game start
    Ref<Counter> gameClock;                   // set to 0 when every opponent is gone
    std::vector<Ref<GameObject>> randomPos;   // the opponents' start spots

private:
    int stop = 0; // 1 once the all-eliminated end has been triggered

public:
    int rPos = 0; // placement pattern, 0 to 4

    // The player's coins and starting crowd size in memory; loaded and stored by their users.
    // Class-wide values are per thread: each thread plays a game of its own (the balance report
    // plays several at once).
    static inline thread_local int score = 0;
    static inline thread_local int cAmount = 0;

    void awake() override;
    void start() override;
    void update() override;

    void GameStart();
    void LevelEnd();

private:
    void reportLevel(const char* what, int level);
};

// Whether the running level's match has ended (its clock has begun the end actions). Leaders
// and houses ask before treating a leader's leaving play as an elimination: at the results the
// table takes every crowd out, and that decides nothing.
bool matchOver();

} // namespace throng
