#include "houses/enemy_capture.h"

#include "houses/player_capture.h"
#include "hud/radial_bar.h"
#include "match/game_manager.h"
#include "platform/anim/animator.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "rules/teams.h"
#include "world/spawn_manger.h"

namespace throng {

void EnemyCapture::firstFrame() {
    Scene& s = scene();
    if (GameObject* spawner = s.find(kSpawnManger)) SpManager = spawner->getComponent<SpawnManger>();
    enemiesR = s.find(kAiRed);
    enemiesY = s.find(kAiYellow);
    enemiesG = s.find(kAiGreen);
    enemiesB = s.find(kAiBlack);
    enemiesP = s.find(kAiPink);
}

void EnemyCapture::SelectHouse() {
    switch (houseSelection) {
    case 0:
        timer = oneStoryHouse;
        break;
    case 1:
        timer = twoStoryHouse;
        break;
    case 2:
        timer = threeStoryHouse;
        break;
    default:
        break;
    }
}

void EnemyCapture::BeginCapturingProcess(std::string team) {
    if (RadialBar* b = bar.get()) b->current = b->hcurrent = 0;
    if (GameObject* shown = captureClock.get(); shown && !shown->activeSelf()) shown->setActive(true);
    // From zero: a clock or progress left by production could time the capture out at once or
    // complete it in one step.
    clock = 0.0f;
    ct = 0.0f;
    capturer = std::move(team);
    start = true;
}

void EnemyCapture::AbandonCapturingProcess() {
    if (!start) return;
    start = false;
    capturer.clear();
    clock = 0.0f;
    ct = 0.0f;
    // An opponent that owned the house before keeps it, and its production goes on.
    Captured = !tagOfChar.empty();
    if (PlayerCapture* house = playerStats.get()) house->enemyTakeOver = false;
}

void EnemyCapture::fixedUpdate() {
    // Once the match has ended the houses stand as the results found them: the leaders the
    // table took out with their crowds were not eliminated, and nobody is left to capture.
    if (matchOver()) return;
    CheckEnemiesStatus();
    // A capturer out of play (eliminated, or gone with the crowds at the results) can't finish.
    if (start && outOfPlay(capturer)) AbandonCapturingProcess();
    if (start)
        StbaleCapturing();
    else if (Captured && !enemyTakeOver)
        StbaleContinueosSpawning();
}

bool EnemyCapture::outOfPlay(const std::string& tag) const {
    // A tag outside the five opponent teams has no leader to look at: never out of play. One
    // look at the tag (owned houses ask every step) gives both answers.
    const int rival = rivalIndex(tag);
    if (rival < 0) return false;
    // A leader that was never found counts as eliminated.
    const GameObject* leader = leaderForRival(rival, enemiesR, enemiesY, enemiesG, enemiesB, enemiesP);
    return !leader || !leader->activeInHierarchy();
}

void EnemyCapture::CheckEnemiesStatus() {
    if (tagOfChar.empty() || !outOfPlay(tagOfChar)) return;

    tagOfChar.clear();
    Captured = false;
    paint(clockColor, kGrey);
    paint(hulaColor, kGrey);
    // The material colour stays: the registry still sees the eliminated team's colour.
    PlayerCapture* house = playerStats.get();
    if (!house) return;
    switch (house->houseType()) {
    case HouseType::OneStorey:
        giveTexture(house->house1, greyh);
        giveTexture(house->selectionGround, greySelection);
        break;
    case HouseType::TwoStoreys:
        giveTexture(house->house2, greyh);
        giveTexture(house->selectionGround, greySelection);
        break;
    case HouseType::ThreeStoreys:
        textureStoreys(*house, multiA, multiB, multiC);
        break;
    case HouseType::None:
        break;
    }
}

void EnemyCapture::advance(float dt) {
    clock += dt;
    ct += dt * timer;
    if (RadialBar* b = bar.get()) b->current = progressValue(ct);
}

void EnemyCapture::StbaleCapturing() {
    PlayerCapture* house = playerStats.get();
    const float dt = time().fixedDeltaTime;
    // Two advances per physics step: an opponent captures at twice the player's pace, and the
    // first half-step still runs at the rate left from before.
    advance(dt);
    if (const CaptureRates* rates = captureRates(house ? house->houseType() : HouseType::None)) {
        const bool owned = (house && house->Captured) || Captured;
        const CaptureRow& row = owned ? rates->owned : rates->neutral;
        cCompare = row.cCompare;
        timer = row.timer;
    }
    advance(dt);
    const int progress = progressValue(ct);
    if (clock > cCompare) {
        clock = 0.0f;
        ct = kAfterTimeOut;
    }
    if (progress < 100) return;

    if (RadialBar* b = bar.get()) b->current = 100;
    Captured = true;
    start = false;
    enemyTakeOver = false;
    // The house is the capturer's from this step, whatever its capturing state does next.
    if (!capturer.empty()) tagOfChar = std::move(capturer);
    capturer.clear();
    ++completedCaptures;
    if (house) {
        house->Captured = false;
        house->iAmTaking = false;
        house->enemyTakeOver = false;
        if (Animator* anim = house->houseAnim.get()) anim->setTrigger(kCapturedTrigger);
        setShown(house->cloudEffect, true);
    }
    clock = 0.0f;
    ct = kAfterCapture;
    paint(clockColor, teamColor);
    paint(hulaColor, teamColor);
}

void EnemyCapture::StbaleContinueosSpawning() {
    const float dt = time().fixedDeltaTime;
    clock += dt;
    ct += dt * timer;
    RadialBar* b = bar.get();
    if (b) b->hcurrent = progressValue(ct);
    const PlayerCapture* house = playerStats.get();
    const float interval = productionInterval(house ? house->houseType() : HouseType::None);
    if (interval > 0.0f && clock > interval) {
        clock = 0.0f;
        ct = 0.0f;
        if (!tagOfChar.empty()) {
            context().feedback->moment(Moment::HouseProduced, transform().position(),
                                       batchSize(house ? house->houseType() : HouseType::None));
            SpawingAndColoring();
        }
    }
    if (b && b->hcurrent >= 100) b->hcurrent = 0;
}

void EnemyCapture::SpawingAndColoring() {
    SpawnManger* spawner = SpManager.get();
    const PlayerCapture* house = playerStats.get();
    if (!spawner || !spawnPoint || !house) return;
    for (int i = batchSize(house->houseType()); i > 0; --i)
        spawner->SpawnAi(spawnPoint.get(), enemyChartex, tagOfChar);
}

} // namespace throng
