#include "hud/in_game_score_list.h"

#include <array>
#include <string>
#include <string_view>

#include "hud/competitor.h"
#include "platform/core/scene.h"
#include "rules/teams.h"

namespace throng {

namespace {

constexpr float kRefreshSeconds = 0.25f;
// The walk places seven entries; the eighth is never visited.
constexpr int kPlaced = 7;

struct CrownedName {
    std::string_view name;
    std::size_t slot;
};
// Who wears the crown when the first row shows the name; Selvia and Torvel never do.
constexpr std::array<CrownedName, 6> kCrowned{{
    {kPlayerName, InGameScoreList::kPlayerSlot},
    {kOrmun, 0},
    {kHollin, 1},
    {kKesto, 2},
    {kDremon, 3},
    {kPirel, 4},
}};

template <class T>
T* at(const std::vector<Ref<T>>& list, std::size_t i) {
    return i < list.size() ? list[i].get() : nullptr;
}

void write(const std::vector<Ref<Text>>& list, std::size_t i, std::string value) {
    if (Text* t = at(list, i)) t->text = std::move(value);
}

bool reads(const std::vector<Ref<Text>>& list, std::size_t i, std::string_view value) {
    const Text* t = at(list, i);
    return t && t->text == value;
}

} // namespace

void InGameScoreList::start() {
    startSequence(ForScoring());
}

Sequence InGameScoreList::ForScoring() {
    AllScores();
    co_await wait(kRefreshSeconds);
    limit = 0;
    // A fresh sequence each time, so the refresh keeps its place behind later-started ones.
    startSequence(ForScoring());
}

void InGameScoreList::GatherAllScores() {
    // The scene sizes the list; a short one is grown rather than read past.
    if (scores.size() < std::max(competitors.size(), kSlots))
        scores.resize(std::max(competitors.size(), kSlots));
    for (std::size_t i = 0; i < competitors.size(); ++i) {
        const GameObject* leader = competitors[i].get();
        if (!leader) continue; // an empty slot keeps its last value
        const std::optional<int> crowd = competitorCrowd(*leader);
        if (!crowd) continue;
        scores[i] = *crowd;
        write(inGameUi, i, twoDigitCount(*crowd));
    }
}

void InGameScoreList::AllScores() {
    GatherAllScores();
    // The two teams never in play rank with a fixed 1, below every real crowd but an empty one.
    _highScoreEntryList = {
        {scores[0], kOrmun},
        {scores[1], kHollin},
        {scores[2], kKesto},
        {scores[3], kDremon},
        {scores[kPinkSlot], kPirel},
        {1, kSelvia},
        {1, kTorvel},
        {scores[kPlayerSlot], kPlayerName},
    };
    rankByScore(_highScoreEntryList);

    limit = 0; // every refresh walks from the top, whoever started it
    for (const HighScoreEntry& entry : _highScoreEntryList) {
        if (limit == 0) {
            placeRow(0, entry, "1)");
            highestScore = entry.score;
            CrownSelection();
        } else if (limit == 1) {
            placeRow(1, entry, "2)");
        } else if (limit == 2) {
            placeRow(2, entry, "3)");
            const bool playerOnTop = reads(inGameN, 0, kPlayerName) || reads(inGameN, 1, kPlayerName) ||
                                     reads(inGameN, 2, kPlayerName);
            if (GameObject* row = playerUi.get()) row->setActive(!playerOnTop);
            if (!playerOnTop) {
                write(inGameS, kPlayerRow, std::to_string(scores[kPlayerSlot]));
                write(inGameN, kPlayerRow, kPlayerName);
                if (Image* bg = at(backGroundUi, kPlayerRow)) bg->color = SetColor(at(inGameN, kPlayerRow));
            }
        }
        // An eighth place is never reached, so that rank text keeps the previous refresh's.
        if (entry.name == kPlayerName) write(inGamePos, kPlayerRow, std::to_string(limit + 1) + ")");
        if (++limit == kPlaced) break;
    }
}

void InGameScoreList::placeRow(std::size_t row, const HighScoreEntry& entry, const char* rank) {
    write(inGameS, row, std::to_string(entry.score));
    write(inGameN, row, entry.name);
    if (Image* bg = at(backGroundUi, row)) bg->color = SetColor(at(inGameN, row));
    write(inGamePos, row, rank);
}

Color InGameScoreList::SetColor(const Text* label) {
    if (label)
        if (const std::optional<Color> tint = leaderboardTint(label->text)) c = *tint;
    return c;
}

void InGameScoreList::CrownSelection() {
    const Text* first = at(inGameN, 0);
    if (!first) return;
    const CrownedName* crowned = nullptr;
    for (const CrownedName& candidate : kCrowned)
        if (first->text == candidate.name) crowned = &candidate;
    if (!crowned) return;
    for (std::size_t slot = 0; slot < kSlots && slot < competitors.size(); ++slot) {
        const GameObject* leader = competitors[slot].get();
        if (!leader) continue;
        if (GameObject* crown = competitorCrown(*leader)) crown->setActive(slot == crowned->slot);
    }
}

void InGameScoreList::RestartGame() {
    scene().setTimeScale(1.0f);
    scene().loadScene(0);
}

} // namespace throng
