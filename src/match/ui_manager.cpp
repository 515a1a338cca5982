#include "match/ui_manager.h"

#include <algorithm>
#include <string>

#include "hud/competitor.h"
#include "hud/ranking.h"
#include "match/game_manager.h"
#include "platform/store/store.h"
#include "rules/teams.h"

namespace throng {

namespace {
void write(const Ref<Text>& label, int value) {
    if (Text* t = label.get()) t->text = twoDigitCount(value);
}
} // namespace

void UiManager::update() {
    GatherAllScores();
    const int coins = readStored(store(), kPlayerScore);
    if (Text* t = coin.get()) t->text = std::to_string(coins);
    GameManager::score = coins;
}

void UiManager::GatherAllScores() {
    // The scene sizes the list; a short one is grown rather than read past.
    const std::size_t needed = std::max(competitors.size(), kMinScores);
    if (scores.size() < needed) scores.resize(needed);

    for (std::size_t i = 0; i < competitors.size(); ++i)
        if (const GameObject* leader = competitors[i].get())
            if (const std::optional<int> crowd = competitorCrowd(*leader)) scores[i] = *crowd;

    // Strictly greater raises the best: until a crowd above 0 is seen, `test` keeps its value.
    int best = 0;
    for (int value : scores)
        if (value > best) best = test = value;
    // The last index holding `test` wins a tie.
    for (std::size_t i = 0; i < scores.size(); ++i)
        if (scores[i] == test) crown = static_cast<int>(i);

    for (std::size_t j = 0; j < competitors.size(); ++j)
        if (const GameObject* leader = competitors[j].get())
            if (GameObject* marker = competitorCrown(*leader))
                marker->setActive(static_cast<int>(j) == crown);

    write(inGtextplayer, scores[kPlayerIndex]);
    write(inGtextAiRed, scores[0]);
    write(inGtextAiYellow, scores[1]);
    write(inGtextAiGreen, scores[2]);
    write(inGtextAiBlack, scores[3]);
    write(inGtextAiPink, scores[4]);
}

} // namespace throng
