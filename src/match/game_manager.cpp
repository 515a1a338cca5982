#include "match/game_manager.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "match/fb_intergration.h"
#include "opponents/ai.h"
#include "platform/core/context.h"
#include "platform/core/log.h"
#include "platform/store/store.h"
#include "player/joystick_player_example.h"
#include "player/player_behaviour.h"
#include "rules/saturating.h"
#include "rules/teams.h"

namespace throng {

namespace {

constexpr int kStays = -1;
constexpr std::size_t kWatched = 5;

// Spot index for entries 0 to 4, per placement pattern. Entry 4 keeps its scene position.
constexpr std::array<std::array<int, 5>, 5> kPlacements{{
    {3, 2, 0, 1, kStays},
    {1, 0, 2, 3, kStays},
    {2, 3, 1, 0, kStays},
    {0, 3, 2, 1, kStays},
    {0, 1, 3, 2, kStays},
}};

} // namespace

void GameManager::awake() {
    if (rPos < 0 || rPos >= static_cast<int>(kPlacements.size())) return;
    const auto& row = kPlacements[static_cast<std::size_t>(rPos)];
    for (std::size_t entry = 0; entry < row.size(); ++entry) {
        const int spot = row[entry];
        // A short list in the scene moves what it can rather than reading past its end.
        if (spot == kStays || entry >= enemyControls.size()) continue;
        if (static_cast<std::size_t>(spot) >= randomPos.size()) continue;
        Ai* enemy = enemyControls[entry].get();
        GameObject* target = randomPos[static_cast<std::size_t>(spot)].get();
        if (!enemy || !target) continue;
        enemy->transform().setPosition(target->transform().position());
    }
}

void GameManager::start() {
    instance = Ref<GameManager>(this);
    const int n = readStored(store(), kLevels);
    reportLevel("Level_Start", n);
    writeStored(store(), kLevels, saturatingAdd(n, 1));
}

void GameManager::GameStart() {
    if (playerControl) playerControl->setEnabled(true);
    if (playerAiControl) playerAiControl->followerAI = true;
    for (const auto& enemy : enemyControls)
        if (enemy) enemy->startGame = true;
    if (inGameUi) inGameUi->setActive(true);
    if (StartingUi) StartingUi->setActive(false);
    if (counterClock) counterClock->setActive(true);
    if (orderSet) orderSet->sortingOrder = -99;
}

bool matchOver() {
    const GameManager* manager = GameManager::instance.get();
    const Counter* clock = manager ? manager->gameClock.get() : nullptr;
    return clock && clock->ended();
}

void GameManager::update() {
    // The results table takes the rivals out with the crowds: that is no end by elimination.
    if (stop != 0 || matchOver()) return;
    const std::size_t watched = std::min(enemyControls.size(), kWatched);
    if (watched == 0) return; // a scene without opponents never ends this way
    for (std::size_t i = 0; i < watched; ++i) {
        // An opponent whose object is gone counts as eliminated.
        const Ai* enemy = enemyControls[i].get();
        if (enemy && enemy->gameObject().activeInHierarchy()) return;
    }
    // As for the player's collapse: an end written before the clock counts would be lost, so
    // the watch goes on until it does.
    Counter* clock = gameClock.get();
    if (clock && !clock->counting()) return;
    stop = 1;
    if (clock) clock->_myTime = 0;
    log().write("done");
}

void GameManager::LevelEnd() {
    // The start of this match already stored its increment.
    reportLevel("Level_End", readStored(store(), kLevels));
}

void GameManager::reportLevel(const char* what, int level) {
    if (AnalyticsService* analytics = context().analytics.get()) {
        analytics->logEvent(what + std::to_string(level));
        analytics->dispatch();
    }
    // The reporter is meant to exist before any match; without one the social report is skipped.
    if (FB_Intergration* reporter = FB_Intergration::instance()) reporter->OnLevelClear(what, level);
}

} // namespace throng
