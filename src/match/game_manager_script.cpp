#include "match/game_manager_script.h"

#include <algorithm>
#include <string>

namespace throng {

void GameManagerScript::start() {
    instance = this;
}

void GameManagerScript::update() {
    ManageScore();
}

void GameManagerScript::ManageScore() {
    // Highest first. Equal scores keep their order, so re-sorting the sorted list every frame
    // leaves it alone instead of flipping equal rows back and forth.
    std::stable_sort(
        playerClass.begin(), playerClass.end(),
        [](const PlayerCustomClass& a, const PlayerCustomClass& b) { return a.scores > b.scores; });
    for (std::size_t i = 0; i < playerClass.size(); ++i) {
        if (i < playerTexts.size())
            if (Text* t = playerTexts[i].get()) t->text = playerClass[i].name;
        if (i < playerScoreTexts.size())
            if (Text* t = playerScoreTexts[i].get()) t->text = std::to_string(playerClass[i].scores);
    }
}

} // namespace throng
