/*
 * Runs a house that changes hands by trigger contact and then produces crowd members through timed
 * sequences. The player's master entering starts a capture, which fills the bar tick by tick and
 * hands over to the player's production; leaving before it completes stops it. Rival production
 * starts through EnemySpawning and chains itself in the same way. The sequences share the bar's
 * counters: `current` holds capture progress and `hcurrent` production progress, and whoever
 * starts a sequence must zero its counter first. The model shown at start sets the tick lengths,
 * and with them the pace of capture and production.
 */
#include "houses/spawn_for_player.h"

#include "houses/capture_component.h"

#include "crowd/follower.h"
#include "hud/radial_bar.h"
#include "platform/core/context.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_obstacle.h"
#include "platform/physics/collider.h"
#include "player/player_behaviour.h"
#include "rules/saturating.h"
#include "rules/teams.h"
#include "world/spawn_manger.h"

namespace throng {

namespace {
constexpr int kMaxTicks = 100;
constexpr Color32 kPlayerBlue32{0, 0, 255, 255};
constexpr Color kBlack{0.0f, 0.0f, 0.0f, 1.0f};
} // namespace

void SpawnForPlayer::start() {
    Scene& s = scene();
    enemiesR = s.find(kAiRed);
    enemiesY = s.find(kAiYellow);
    enemiesG = s.find(kAiGreen);
    enemiesB = s.find(kAiBlack);
    enemiesP = s.find(kAiPink);
    // Must come before any sequence runs, since the waits between ticks use the times chosen here.
    chooseModel(random().range(0, 100));
    if (GameObject* spawner = s.find(kSpawnManger)) SpManager = spawner->getComponent<SpawnManger>();
}

// Of the values 0 to 99, 36 give the normal house, 34 the box, 29 the multi-storey one, and 70
// alone respects a model already shown.
void SpawnForPlayer::chooseModel(int r) {
    // The navigation obstacle and the collider get the same radius, so the space that agents steer
    // around matches the physical body.
    auto footprint = [this](float radius) {
        if (NavMeshObstacle* o = colliderNav.get()) o->radius = radius;
        if (CapsuleCollider* c = bulidingColliders.get()) c->radius = radius;
    };
    auto timings = [this](float load, float spawn) {
        loadTime = load;
        spawnTime = spawn;
    };
    if (r <= 35) {
        setShownModel(normalHouse);
        footprint(0.7f);
        timings(0.001f, 0.03f);
    } else if (r <= 69) {
        setShownModel(boxHouse);
        footprint(0.7f);
        timings(0.001f, 0.03f);
    } else if (r == 70) {
        // A scene that already shows a model keeps it; otherwise the normal house, radii untouched.
        if (!isShown(multiStoryHouse) && !isShown(boxHouse) && !isShown(normalHouse)) {
            setShownModel(normalHouse);
            timings(0.001f, 0.03f);
        }
    } else {
        setShownModel(multiStoryHouse);
        footprint(1.15f);
        timings(0.02f, 0.08f);
    }
}

void SpawnForPlayer::setShownModel(const Ref<GameObject>& model) {
    // Showing a model never hides another: the scene keeps all three hidden.
    setShown(model, true);
}

bool SpawnForPlayer::isNormal() const {
    return isShown(normalHouse);
}

bool SpawnForPlayer::isBox() const {
    return isShown(boxHouse);
}

bool SpawnForPlayer::ownedByPlayer() const {
    const MeshRenderer* body = gameObject().getComponent<MeshRenderer>();
    return body && colorsEqual(body->material().color, kPlayerColor);
}

// Starts a capture only for the player's master, on a house not yet the player's by either colour,
// and with no capture under way (`limit` is 0).
void SpawnForPlayer::onTriggerEnter(Collider& other) {
    if (!other.gameObject().compareTag(kPTeamMaster)) return;
    if (colorsEqual(currentColor.toColor(), kPlayerColor) || ownedByPlayer() || limit != 0) return;
    limit = 1;
    // Has to precede startSequence below, or it would end the new capture as well.
    stopAllSequences(); // also ends an opponent production
    player = &other.transform();
    // Zeroing `hcurrent` here also serves playerProduction, which counts on from it once the
    // capture completes.
    if (RadialBar* b = bar.get()) b->current = b->hcurrent = 0;
    setShown(captureClock, true);
    paint(clockColor, kPlayerColor);
    paint(hulaColor, kPlayerColor);
    startSequence(captureSequence());
}

void SpawnForPlayer::onTriggerExit(Collider& other) {
    if (!other.gameObject().compareTag(kPTeamMaster)) return;
    // After a completed capture `currentColor` is the player's, so walking away returns here and
    // leaves the production running.
    if (colorsEqual(currentColor.toColor(), kPlayerColor) || limit != 1) return;
    limit = 0;
    setShown(captureClock, false);
    paint(clockColor, kBlack);
    paint(hulaColor, kBlack);
    stopAllSequences();
}

// `tagof` must name the team before this call, because enemyProduction tests it once, at its
// start.
void SpawnForPlayer::EnemySpawning() {
    if (RadialBar* b = bar.get()) b->hcurrent = 0;
    startSequence(enemyProduction());
}

// Counts from the 0 set on entry and completes when `current` reaches 95, so after 95 waits:
// nominally 1.9 s at a load time of 0.02. There is no wait after that point, so the change of
// owner, the new members and the start of production happen in one go.
Sequence SpawnForPlayer::captureSequence() {
    for (int tick = 1; tick <= kMaxTicks; ++tick) {
        co_await wait(loadTime);
        // Fetched again after every wait, as the bar may have gone while the sequence was
        // suspended.
        RadialBar* b = bar.get();
        if (!b) co_return; // a house without its clock cannot be captured
        b->current = saturatingAdd(b->current, 1);
        if (b->current <= 94) continue;

        if (Animator* anim = houseAnim.get()) anim->setTrigger(kCapturedTrigger);
        giveTexture(selectionGround, blueSelection);
        setShown(cloudEffect, true);
        currentColor = kPlayerBlue32;
        GameObject* leader = player ? &player->gameObject() : nullptr;
        auto spawnOnLeader = [&] {
            if (SpawnManger* spawner = SpManager.get())
                spawner->SpawnAi(leader, blueChar, std::string(kPlayerTeam));
        };
        // The count announced equals the spawns below: 2 for a normal or box house, otherwise 3.
        context().feedback->moment(Moment::HouseCaptured, transform().position(),
                                   isNormal() || isBox() ? 2 : 3);
        if (isNormal() || isBox()) {
            for (int i = 0; i < 2; ++i) {
                spawnOnLeader();
                giveTexture(house, blueHouse);
            }
        } else {
            textureStoreys(*this, multiS1, multiS2, multiS3);
            for (int i = 0; i < 3; ++i) spawnOnLeader();
        }
        if (RadialBar* after = bar.get()) after->current = 100;
        if (MeshRenderer* body = gameObject().getComponent<MeshRenderer>())
            body->material().color = kPlayerColor;
        startSequence(playerProduction());
        co_return;
    }
}

// Creates one member at the spawn point, or nothing without a prefab or a spawn point. A null
// `target` leaves the follower's own target as the prefab has it, which is how rival members are
// made.
void SpawnForPlayer::makeMember(const std::string& tag, const TextureRef& texture, Transform* target) {
    if (!followerAi || !spawnPoint) return;
    GameObject& member = scene().instantiate(followerAi, spawnPoint->position(), identityRotation());
    member.setTag(tag);
    if (target)
        if (Follower* follower = member.getComponent<Follower>()) follower->target.set(target);
    if (auto* body = member.getComponentInChildren<SkinnedMeshRenderer>(true))
        body->material().mainTexture = texture;
}

// One run makes one batch and then starts its successor. From 0, `hcurrent` reaches 100 on the
// 100th and last tick, after 99 waits: nominally 2.97 s at a spawn time of 0.03. The test is for
// equality, so a run begun at 100 or more would produce nothing.
Sequence SpawnForPlayer::playerProduction() {
    for (int tick = 1; tick <= kMaxTicks; ++tick) {
        RadialBar* b = bar.get();
        if (!b) co_return;
        b->hcurrent = saturatingAdd(b->hcurrent, 1);
        if (b->hcurrent == 100) {
            const PlayerBehaviour* crowd =
                player ? player->gameObject().getComponent<PlayerBehaviour>() : nullptr;
            // Counted before the bonus is worked out, so the first production batch asks for the
            // bonus of batch 1; the members given at capture are not counted here.
            playerBatches = saturatingAdd(playerBatches, 1);
            const int batch =
                (isNormal() ? 1 : 2) + (crowd ? houseLevelBonus(crowd->houseLevelValue(), playerBatches) : 0);
            // The same condition as in makeMember, so no batch is announced that would not appear.
            if (followerAi && spawnPoint)
                context().feedback->moment(Moment::HouseProduced, transform().position(), batch);
            for (int i = 0; i < batch; ++i) {
                makeMember(kPlayerTeam, blueChar, player.get());
                if (RadialBar* after = bar.get()) after->hcurrent = 0;
            }
            // Production goes on only while the house is still the player's.
            if (ownedByPlayer()) startSequence(playerProduction());
            co_return;
        }
        co_await wait(spawnTime);
    }
}

GameObject* SpawnForPlayer::leaderOf(const std::string& tag) const {
    return leaderForTag(tag, enemiesR, enemiesY, enemiesG, enemiesB, enemiesP);
}

// Takes the rival's look off the house and hides the clock. It only assigns textures and
// visibility, so enemyProduction can call it on two ticks running.
void SpawnForPlayer::turnGrey() {
    GameObject* tower = tower1.get();
    if (isNormal()) {
        giveTexture(house, greyHouse);
    } else if (tagof == kPinkTeam && tower && tower->activeSelf()) {
        if (auto* sprite = tower->getComponent<SpriteRenderer>()) sprite->material().mainTexture = tower1Grey;
    } else {
        textureStoreys(*this, greyMultiBulding1, greyMultiBulding2, greyMultiBulding3);
    }
    giveTexture(selectionGround, greySelection);
    setShown(captureClock, false);
}

// Works like playerProduction but delivers at 99, the 99th tick from 0, and without a level bonus.
// A tag that names no rival only runs the bar up and ends.
Sequence SpawnForPlayer::enemyProduction() {
    const bool namesTeam = isRivalTag(tagof);
    for (int tick = 1; tick <= kMaxTicks; ++tick) {
        RadialBar* b = bar.get();
        if (!b) co_return;
        b->hcurrent = saturatingAdd(b->hcurrent, 1);
        if (b->hcurrent >= 99 && namesTeam) {
            const GameObject* leader = leaderOf(tagof);
            // Checked when the batch falls due, not at the start, so a leader lost during the
            // count gets no members. No successor is started then, and production ends after the
            // last tick.
            if (leader && leader->activeInHierarchy()) {
                const int batch = isNormal() ? 1 : 2;
                if (followerAi && spawnPoint)
                    context().feedback->moment(Moment::HouseProduced, transform().position(), batch);
                for (int i = 0; i < batch; ++i) makeMember(tagof, enemyChar, nullptr);
                // Reset before the next run starts; otherwise that run would find 99 already
                // reached and deliver on its first tick.
                if (RadialBar* after = bar.get()) after->hcurrent = 0;
                startSequence(enemyProduction());
                co_return;
            }
            turnGrey(); // the opponent is gone
        }
        co_await wait(spawnTime);
    }
}

} // namespace throng
