#pragma once
#include <vector>

#include "hud/ranking.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/ui/ui.h"

namespace throng {

// The in-match leaderboard: four times a second it re-reads every competitor's crowd, ranks
// the teams, fills the three top rows (and the player's own row when the player is not among
// them), publishes the top score and puts the crown on the leading leader.
//
// Competitor slots: 0 red, 1 yellow, 2 green, 3 black, 4 pink, 5 and 6 further leaders (count
// labels only), 7 the player. Pink always ranks with 2, "Selvia" and "Torvel" with 1.
class InGameScoreList : public Component {
public:
    static constexpr std::size_t kSlots = 8;
    static constexpr std::size_t kPinkSlot = 4;
    static constexpr std::size_t kPlayerSlot = 7;
    static constexpr std::size_t kPlayerRow = 3;

private:
    std::vector<HighScoreEntry> _highScoreEntryList; // the last refresh, ranked

public:
    std::vector<Ref<Text>> inGameS;           // count of rows 0..2 (places 1..3) and 3 (the player's row)
    std::vector<Ref<Text>> inGameN;           // name of the same rows
    std::vector<Ref<Text>> inGameUi;          // one count label per competitor slot; may be empty
    std::vector<Ref<Text>> inGamePos;         // rank text of the same rows
    std::vector<Ref<Image>> backGroundUi;     // row backgrounds, tinted by the name shown
    std::vector<Ref<GameObject>> competitors; // the slots' leaders
    std::vector<int> scores;                  // crowd per slot
    Ref<GameObject> playerUi;                 // the player's own row
    int highestScore = 0;                     // the first-ranked score; opponents read it

private:
    int limit = 0;                   // the entry being placed during the ranking walk
    Color c{0.0f, 0.0f, 0.0f, 0.0f}; // the last tint SetColor found

public:
    void start() override;

    void GatherAllScores();
    void AllScores();
    // For a button: back to normal speed and load the level afresh, without results.
    void RestartGame();

    const std::vector<HighScoreEntry>& ranked() const { return _highScoreEntryList; }

private:
    Sequence ForScoring();
    Color SetColor(const Text* label);
    void CrownSelection();
    void placeRow(std::size_t row, const HighScoreEntry& entry, const char* rank);
};

} // namespace throng
