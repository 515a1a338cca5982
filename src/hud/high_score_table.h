#pragma once
#include <vector>

#include "hud/ranking.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"
#include "platform/ui/ui.h"

namespace throng {

// The results table on the points-table panel. The panel stays hidden during play; when the
// match clock first shows it, the table builds itself once: it counts every team's final
// crowd by tag, takes the crowds out of the scene, ranks the teams into rows copied from the
// "Template" row under "Container", and says whether the level was passed (the player
// strictly first). The collect button pays half the player's crowd in coins and, after
// `nextLevel` seconds, loads the next match.
class HighScoreTable : public Component {
    Ref<Transform> _highScoreContainer;
    Ref<Transform> _highScoreTemplate;
    std::vector<HighScoreEntry> _highScoreEntryList;
    std::vector<Ref<Transform>> highscoreEntryTransformList;

public:
    static constexpr float kRowStep = 90.0f; // canvas units between rows

    Ref<GameObject> getButton; // the collect button; hidden once pressed
    Ref<GameObject> coinAnim;  // shown while collecting
    Ref<GameObject> Sad;       // shown when the level is failed
    Ref<GameObject> Happy;     // shown, with `party`, when the level is passed
    Ref<GameObject> party;

private:
    int _t1 = 0, _t2 = 0, _t3 = 0, _t4 = 0, _t5 = 0, _t6 = 0, _t7 = 0; // red .. orange
    int _p1 = 0;                                                       // the player

public:
    float nextLevel = 2.0f; // seconds between the credit and the next match

private:
    int limit = 0;   // entries placed so far; never reset
    int _score2 = 0; // the player's award

public:
    Ref<Text> coinText;       // the player's coin balance
    Ref<Text> levelPassFaild; // "Level Passed" or "Level Failed"

    void awake() override;

    void GatherAllScores();
    void AllScores();
    // For the collect button: reports the level end, credits the award, then loads the next match.
    void GetCOin();
    // Back to normal speed and load the level afresh; credits nothing.
    void RestartGame();

    // What the table shows, for the headless run and tests.
    const std::vector<HighScoreEntry>& ranked() const { return _highScoreEntryList; }
    const std::vector<Ref<Transform>>& rows() const { return highscoreEntryTransformList; }
    int award() const { return _score2; }

private:
    void HighScoreEntryTransform(const HighScoreEntry& entry, Transform& container,
                                 std::vector<Ref<Transform>>& rows);
    Sequence loadlevel();
    int& countField(std::size_t row);
};

} // namespace throng
