/*
 * Turns the crowds left in the scene into a ranked results table and a coin award, then pays that
 * award out. Waking the table counts the members by tag into the count fields, makes entries of
 * them, sorts these and lays out one row for each, taking the award from the player's entry on the
 * way. Collecting later adds the award to the stored balance and reloads the scene after a wait,
 * so the ranking has to come first.
 */
#include "hud/high_score_table.h"

#include <algorithm>
#include <string>

#include "match/game_manager.h"
#include "platform/core/context.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/store/store.h"
#include "platform/ui/copyable.h"
#include "rules/saturating.h"
#include "rules/teams.h"

namespace throng {

namespace {

constexpr std::size_t kPurpleRow = 5;
constexpr std::size_t kOrangeRow = 6;

void show(const Ref<GameObject>& object, bool shown) {
    if (GameObject* go = object.get()) go->setActive(shown);
}

void setChildText(Transform& row, const char* child, std::string value) {
    if (Transform* t = row.find(child))
        if (Text* text = t->gameObject().getComponent<Text>()) text->text = std::move(value);
}

std::string rankText(std::size_t n) {
    return std::to_string(n + 1) + ")";
}

} // namespace

void HighScoreTable::awake() {
    AllScores();
}

// The order must match kResultsRows, because callers index both with the same row; a row above 7
// would read past the array.
int& HighScoreTable::countField(std::size_t row) {
    int* fields[] = {&_t1, &_t2, &_t3, &_t4, &_t5, &_t6, &_t7, &_p1};
    return *fields[row];
}

void HighScoreTable::GatherAllScores() {
    if (Text* t = coinText.get()) t->text = std::to_string(readStored(store(), kPlayerScore));
    for (std::size_t row = 0; row < kResultsRows.size(); ++row) {
        // A copy: deactivating the members changes the scene's tag index.
        const std::vector<GameObject*> members = scene().findWithTag(kResultsRows[row].tag);
        countField(row) = static_cast<int>(members.size());
        if (row == kPurpleRow || row == kOrangeRow) continue; // counted only
        for (GameObject* member : members) member->setActive(false);
    }
}

void HighScoreTable::AllScores() {
    GatherAllScores();

    Transform* container = transform().find(kContainer);
    Transform* rowTemplate = container ? container->find(kTemplate) : nullptr;
    _highScoreContainer = container;
    _highScoreTemplate = rowTemplate;
    if (rowTemplate)
        rowTemplate->gameObject().setActive(false);
    else
        log().write("HighScoreTable on '" + gameObject().name() + "': no child '" + kContainer +
                    "' holding a row '" + kTemplate + "'; the results rows are not shown");

    _highScoreEntryList.clear();
    for (std::size_t row = 0; row < kResultsRows.size(); ++row)
        _highScoreEntryList.push_back({countField(row), std::string(kResultsRows[row].name)});
    // Sorted before any row is laid out, because a row's rank and height come from the number of
    // rows already placed.
    rankByScore(_highScoreEntryList);

    highscoreEntryTransformList.clear();
    for (const HighScoreEntry& entry : _highScoreEntryList) {
        // With no container or template the rows are skipped, but the verdict and the award are
        // still worked out.
        if (container && rowTemplate) HighScoreEntryTransform(entry, *container, highscoreEntryTransformList);
        const bool isPlayer = entry.name == kPlayerName;
        // Integer division drops the odd half, so a crowd of 7 pays 3. It is set before the
        // verdict, which passes it on when the player leads.
        if (isPlayer) _score2 = entry.score / 2;
        // Only the top entry of the first build gets here, so the verdict, its feedback and the
        // pictures come once.
        if (limit == 0) {
            if (Text* line = levelPassFaild.get()) line->text = isPlayer ? "Level Passed" : "Level Failed";
            context().feedback->moment(isPlayer ? Moment::Won : Moment::Lost, Vec3(0.0f), _score2);
            show(isPlayer ? Happy : Sad, true);
            if (isPlayer) show(party, true);
        }
        ++limit;
    }
}

void HighScoreTable::HighScoreEntryTransform(const HighScoreEntry& entry, Transform& container,
                                             std::vector<Ref<Transform>>& rows) {
    const Transform* rowTemplate = _highScoreTemplate.get();
    GameObject* copy = rowTemplate ? copyObject(rowTemplate->gameObject(), &container) : nullptr;
    if (!copy) {
        log().write("HighScoreTable: the row '" + std::string(kTemplate) + "' cannot be copied");
        return;
    }
    const std::size_t n = rows.size();
    LayoutPosition* layout = copy->getComponent<LayoutPosition>();
    if (!layout) layout = &copy->addComponent<LayoutPosition>();
    // Row n hangs n steps below the container's origin: the third row has n = 2 and sits at y =
    // -180.
    layout->anchoredPosition = Vec2(0.0f, -kRowStep * static_cast<float>(n));
    copy->setActive(true);

    Transform& row = copy->transform();
    setChildText(row, kPosHolder, rankText(n));
    setChildText(row, kCrowdCount, std::to_string(entry.score));
    setChildText(row, kCoinText, std::to_string(entry.score / 2));
    setChildText(row, kNameHolder, entry.name);
    rows.emplace_back(&row);
}

void HighScoreTable::GetCOin() {
    if (GameManager* manager = GameManager::instance.get()) manager->LevelEnd();
    // Each call of this method starts its own loadlevel with its own credit, so the button must
    // not stay up during the wait.
    show(getButton, false);
    show(coinAnim, true);
    startSequence(loadlevel());
}

Sequence HighScoreTable::loadlevel() {
    // Stored coins are outside input: the sum saturates rather than wrapping round.
    GameManager::score = saturatingAdd(readStored(store(), kPlayerScore), _score2);
    // Stored before the wait, so the new balance is already written when the scene is reloaded.
    writeStored(store(), kPlayerScore, GameManager::score);
    if (Text* t = coinText.get()) t->text = std::to_string(readStored(store(), kPlayerScore));
    co_await wait(nextLevel);
    RestartGame();
}

void HighScoreTable::RestartGame() {
    scene().setTimeScale(1.0f);
    scene().loadScene(0);
}

} // namespace throng
