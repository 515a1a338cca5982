#include "houses/player_capture.h"

#include <limits>

#include "crowd/follower.h"
#include "houses/enemy_capture.h"
#include "houses/nearest_member.h"
#include "hud/radial_bar.h"
#include "match/game_manager.h"
#include "platform/core/context.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "player/player_behaviour.h"
#include "rules/saturating.h"
#include "rules/teams.h"
#include "world/spawn_manger.h"

namespace throng {

void PlayerCapture::awake() {
    if (GameObject* leader = scene().find(kOurPlayer)) player = &leader->transform();
}

void PlayerCapture::firstFrame() {
    houseSelection = random().range(0, 3);
    if (GameObject* spawner = scene().find(kSpawnManger)) SpManager = spawner->getComponent<SpawnManger>();
    switch (houseSelection) {
    case 2:
        timer = threeStoryHouse;
        setShown(houseTripple, true);
        break;
    case 1:
        timer = twoStoryHouse;
        setShown(houseDoubble, true);
        break;
    default:
        timer = oneStoryHouse;
        setShown(houseSingle, true);
        break;
    }
    if (EnemyCapture* other = enemyStats.get()) {
        other->houseSelection = houseSelection;
        other->SelectHouse();
    }
}

HouseType PlayerCapture::houseType() const {
    if (isShown(houseSingle)) return HouseType::OneStorey;
    if (isShown(houseDoubble)) return HouseType::TwoStoreys;
    if (isShown(houseTripple)) return HouseType::ThreeStoreys;
    return HouseType::None;
}

PlayerBehaviour* PlayerCapture::playerCrowd() const {
    Transform* leader = player.get();
    if (!leader) return nullptr;
    // The leader's crowd as found last time, while it is still the leader's: components are
    // only ever added, so the first one of the type stays the first.
    if (PlayerBehaviour* known = crowdOf_.get(); known && &known->gameObject() == &leader->gameObject())
        return known;
    PlayerBehaviour* found = leader->gameObject().getComponent<PlayerBehaviour>();
    crowdOf_.set(found);
    return found;
}

void PlayerCapture::fixedUpdate() {
    // The match is decided: no capture or production once the results have counted the crowds.
    if (matchOver()) return;
    const Vec3 here = transform().position(); // nothing below moves the house before it is measured
    if (FindNearestToBuilding(here)) {
        if (GameObject* nearest = nearestFollower.get())
            distanceToPlayer = distance(here, nearest->transform().position());
    }

    if (distanceToPlayer <= indistance && limit == 0 && !Captured)
        BeginCapturingProcess();
    else if (distanceToPlayer > indistance && limit == 1 && !Captured)
        BreakCapturingProcess();

    if (start)
        StbaleCapturing();
    else if (Captured && !enemyTakeOver)
        StbaleContinueosSpawning();
}

bool PlayerCapture::FindNearestToBuilding(const Vec3& here) {
    const PlayerBehaviour* crowd = playerCrowd();
    if (!crowd) {
        c = {};
        tellFarNearest();
        return true;
    }
    c = crowd->totalCrowd;
    // Every house asks the scene's searches of the same crowd, done once per physics step; they
    // answer as a scan of the crowd in order would (nearest eligible member, ties to the earlier
    // one), or that it stands beyond the capture radius. Last step's answer helps the tree.
    if (!nearestMembers) nearestMembers = &NearestMembers::of(scene());
    const NearestMembers::Answer found = nearestMembers->nearestWithin(
        time(), crowd->totalCrowd, this, nearestSlot, here, indistance, lastNearest);
    lastNearest = found.index;
    if (found.index >= 0) {
        nearestFollower.set(crowd->totalCrowd[static_cast<std::size_t>(found.index)]);
        farWalk = 0;
        return true;
    }
    if (found.beyond) {
        // Farther than the radius: no capture starts, a running one breaks off. Which member
        // it was matters only if a later step finds no one eligible (see tellFarNearest).
        farWalk = found.walk;
        farFrom = here;
        distanceToPlayer = std::numeric_limits<float>::infinity();
        return false;
    }
    tellFarNearest();
    return true;
}

// No eligible member now: the house goes on measuring the one it found last. If that one was
// only known to be beyond the radius, it is told now, from the members as they stood then.
void PlayerCapture::tellFarNearest() {
    if (farWalk == 0) return;
    GameObject* member = nullptr;
    float then = std::numeric_limits<float>::infinity();
    if (nearestMembers && nearestMembers->lastNearest(farWalk, farFrom, member, then)) {
        nearestFollower.set(member);
        distanceToPlayer = then;
    } else {
        nearestFollower.set(nullptr); // that walk is gone (the house missed steps): nobody known
    }
    farWalk = 0;
}

void PlayerCapture::BeginCapturingProcess() {
    limit += 1;
    if (RadialBar* b = bar.get()) b->current = b->hcurrent = 0;
    setShown(captureClock, true);
    if (const Image* image = clockColor.get()) previousColor = image->color;
    paint(clockColor, kPlayerColor);
    paint(hulaColor, kPlayerColor);
    EnemyCapture* other = enemyStats.get();
    if (other && other->Captured) other->enemyTakeOver = true;
    start = true;
}

void PlayerCapture::BreakCapturingProcess() {
    clock = 0.0f;
    start = false;
    ct = 0.0f;
    limit = 0;
    paint(clockColor, previousColor);
    paint(hulaColor, previousColor);
    EnemyCapture* other = enemyStats.get();
    const bool opponentOwns = other && other->Captured;
    if (opponentOwns) {
        other->enemyTakeOver = false;
        if (RadialBar* b = bar.get()) b->current = 100;
    }
    if (!opponentOwns && !Captured) setShown(captureClock, false);
}

void PlayerCapture::StbaleCapturing() {
    EnemyCapture* other = enemyStats.get();
    if (const CaptureRates* rates = captureRates(houseType())) {
        const CaptureRow& row = (other && other->Captured) ? rates->owned : rates->neutral;
        cCompare = row.cCompare;
        timer = row.timer;
    }
    const float dt = time().fixedDeltaTime;
    clock += dt;
    ct += dt * timer;
    // The bar value is taken before the time-out, so a step that does both still completes.
    const int progress = progressValue(ct);
    if (RadialBar* b = bar.get()) b->current = progress;
    enemyTakeOver = false;
    if (clock > cCompare) {
        clock = 0.0f;
        ct = kAfterTimeOut;
    }
    if (progress < 100) return;

    if (RadialBar* b = bar.get()) b->current = 100;
    Captured = true;
    ++completedCaptures;
    if (other) other->Captured = false;
    start = false;
    if (Animator* anim = houseAnim.get()) anim->setTrigger(kCapturedTrigger);
    const PlayerBehaviour* crowd = playerCrowd();
    if (crowd) giveTexture(selectionGround, crowd->blueSelection);
    setShown(cloudEffect, true);
    ChangeBuildingColor();
    if (auto* body = gameObject().getComponent<MeshRenderer>()) body->material().color = kPlayerColor;
    ct = kAfterCapture;
    clock = 0.0f;
    context().feedback->moment(Moment::HouseCaptured, transform().position(), batchSize(houseType()));
    SpawingAndColoring();
    if (other) {
        other->tagOfChar.clear();
        other->enemyTakeOver = false;
    }
    paint(clockColor, kPlayerColor);
    paint(hulaColor, kPlayerColor);
}

void PlayerCapture::ChangeBuildingColor() {
    const PlayerBehaviour* crowd = playerCrowd();
    switch (houseType()) {
    case HouseType::OneStorey:
        timer = kOneStoreyProductionRate;
        if (crowd) giveTexture(house1, crowd->blueHouse);
        break;
    case HouseType::TwoStoreys:
        timer = kTallerProductionRate;
        if (crowd) giveTexture(house2, crowd->blueHouse);
        break;
    case HouseType::ThreeStoreys:
        timer = kTallerProductionRate;
        if (crowd) textureStoreys(*this, crowd->multiS1, crowd->multiS2, crowd->multiS3);
        break;
    case HouseType::None:
        break;
    }
}

void PlayerCapture::StbaleContinueosSpawning() {
    const float dt = time().fixedDeltaTime;
    clock += dt;
    ct += dt * timer;
    RadialBar* b = bar.get();
    if (b) b->hcurrent = progressValue(ct);
    paint(clockColor, kPlayerColor);
    paint(hulaColor, kPlayerColor);
    const float interval = productionInterval(houseType());
    if (interval > 0.0f && clock > interval) {
        clock = 0.0f;
        ct = kAfterCapture;
        context().feedback->moment(Moment::HouseProduced, transform().position(), batchSize(houseType()));
        SpawingAndColoring();
    }
    if (b && b->hcurrent >= 100) b->hcurrent = 0;
}

void PlayerCapture::SpawingAndColoring() {
    SpawnManger* spawner = SpManager.get();
    const PlayerBehaviour* crowd = playerCrowd();
    if (!spawner || !spawnPoint) return;
    const TextureRef texture = crowd ? crowd->myTexture : nullptr;
    playerBatches = saturatingAdd(playerBatches, 1);
    const int extra = crowd ? houseLevelBonus(crowd->houseLevelValue(), playerBatches) : 0;
    for (int i = batchSize(houseType()) + extra; i > 0; --i)
        spawner->SpawnAi(spawnPoint.get(), texture, std::string(kPlayerTeam));
}

} // namespace throng
