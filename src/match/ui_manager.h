#pragma once
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/ui/ui.h"

namespace throng {

// Every frame: each team's crowd in its own text, the crown on the largest crowd (the last of
// equal ones), the stored coins on screen and in the match manager's memory.
//
// Competitor indices: 0 red, 1 yellow, 2 green, 3 black, 4 pink, 7 the player.
class UiManager : public Component {
public:
    static constexpr std::size_t kPlayerIndex = 7;
    static constexpr std::size_t kMinScores = 8;

    Ref<Text> p1, e1, e2; // kept for the scene; nothing reads them
    Ref<Text> inGtextplayer;
    Ref<Text> inGtextAiRed, inGtextAiYellow, inGtextAiGreen, inGtextAiBlack, inGtextAiPink;
    Ref<Text> coin;
    std::vector<Ref<GameObject>> competitors; // every team's leader
    std::vector<Ref<GameObject>> kingUi;      // kept for the scene; nothing reads it
    int test = 0;                             // the largest crowd seen
    int crown = 0;                            // the competitor wearing the crown
    std::vector<int> scores;                  // crowd per competitor index

private:
    int plus = 0; // kept for the scene; nothing reads it

public:
    void update() override;
    void GatherAllScores();
};

} // namespace throng
