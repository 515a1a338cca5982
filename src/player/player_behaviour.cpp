#include "player/player_behaviour.h"

#include <algorithm>
#include <string>

#include "crowd/follower.h"
#include "crowd/member_steps.h"
#include "match/game_manager.h"
#include "platform/anim/locomotion.h"
#include "platform/core/context.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_agent.h"
#include "platform/render_model/renderers.h"
#include "platform/store/store.h"
#include "rules/saturating.h"
#include "rules/teams.h"
#include "world/spawn_manger.h"

namespace throng {

namespace {
constexpr float kMaxLeaderHeight = 2.2f;
// The player hears and sees a warning each time the crowd shrinks to this size or below; the
// match ends at five.
constexpr int kWarnAtOrBelow = 8;

void show(const Ref<Text>& label, int value) {
    if (Text* t = label.get()) t->text = std::to_string(value);
}
void setShown(const Ref<GameObject>& object, bool shown) {
    if (GameObject* go = object.get()) go->setActive(shown);
}
} // namespace

void PlayerBehaviour::awake() {
    if (!zeroit) return;
    Store& s = store();
    writeStored(s, kPlayerScore, 0);
    writeStored(s, kPlayerAmount, 0);
    writeStored(s, kUpgrade1, 0);
    writeStored(s, kUpgrade2, 0);
    log().write(std::to_string(GameManager::cAmount) + " " + std::to_string(readStored(s, kPlayerAmount)));
}

void PlayerBehaviour::start() {
    Store& s = store();
    GameManager::score = readStored(s, kPlayerScore);
    // A price of 0 or less (a damaged file) would pay the buyer: it reads as no price stored.
    if (int stored = readStored(s, kUpgrade1); stored > 0) upgradeCharValue = stored;
    show(upgradText, upgradeCharValue);
    if (int stored = readStored(s, kUpgrade2); stored > 0) upgradehouseValue = stored;
    show(upgrad2Text, upgradehouseValue);
    show(cointext, readStored(s, kPlayerScore));

    if (int chosen = readStored(s, kCrowdDetail); chosen != 0) crowdDetail = chosen;

    if (readStored(s, kPlayerAmount) == 0) writeStored(s, kPlayerAmount, 7);
    GameManager::cAmount = readStored(s, kPlayerAmount);
    show(CrowdText, GameManager::cAmount);

    // Only the slots that exist can be spawned: a stored size past them stops at the last one.
    const std::size_t starting =
        std::min(static_cast<std::size_t>(std::max(GameManager::cAmount, 0)), followerTarget.size());
    for (std::size_t i = 0; i < starting; ++i) spawnAtSlot(i);

    houseLevel = readStored(s, kHouseLev);
    if (houseLevel == 0) {
        writeStored(s, kHouseLev, 1);
        houseLevel = readStored(s, kHouseLev);
    }
    show(HouseLevelTxt, houseLevel);
}

void PlayerBehaviour::spawnAtSlot(std::size_t slot) {
    // Slots the list does not have are not spawned.
    if (slot >= followerTarget.size()) return;
    GameObject* spawner = scene().find(kSpawnManger);
    SpawnManger* manger = spawner ? spawner->getComponent<SpawnManger>() : nullptr;
    if (manger) manger->SpawnAi(followerTarget[slot].get(), myTexture, std::string(kPlayerTeam));
}

void PlayerBehaviour::update() {
    Transform& self = transform();
    if (Vec3 p = self.position(); p.y >= kMaxLeaderHeight) self.setPosition({p.x, kMaxLeaderHeight, p.z});

    // A copy: conversions later in the frame change the tag index under us.
    if (!teamEntry_) teamEntry_ = scene().tagEntry(kPlayerTeam); // found by name once
    const std::vector<GameObject*>& found =
        teamEntry_ ? scene().findWithTag(*teamEntry_) : scene().findWithTag(kPlayerTeam);
    totalCrowd.assign(found.begin(), found.end());
    crowd = static_cast<int>(totalCrowd.size());

    if (!followerAI) return;
    steer();
    // The match ends at the clock's next tick. Before the clock counts (the start control
    // shows it) the end is held back, or the countdown would start on 0 and never end the match.
    if (crowd <= 5)
        if (Counter* clock = finsher.get(); clock && clock->counting()) clock->_myTime = 0;
    if (crowd < lastCrowd_ && crowd <= kWarnAtOrBelow)
        if (const Counter* clock = finsher.get(); clock && clock->counting())
            context().feedback->moment(Moment::CrowdLow, self.position(), crowd);
    lastCrowd_ = crowd;
}

void PlayerBehaviour::steer() {
    Transform& self = transform();
    const std::size_t lastDrawn = static_cast<std::size_t>(std::max(crowdDetail, 0));
    const std::vector<CrowdRoster::Member>& roster =
        roster_.refresh(scene(), teamEntry_, totalCrowd, gameObject());
    const std::size_t slotCount = followerTarget.size();
    const SlotFrame slots(self, slotOffsets_, std::min(slotCount, roster.size()));
    const CharacterLocomotion::Course still(Vec3(0.0f));
    // What every member is given, read once here: the walk's writes to the members could
    // otherwise be this behaviour's fields for all the compiler knows, and it reads them again.
    const int members = crowd;
    const int layer = PlayerTeamLayer;
    const Texture* const texture = myTexture.get();
    const Ref<GameObject>* const slotRefs = followerTarget.data();
    Transform* const leader = &self;
    // A crowd of 5 to 7 stops 3 m short of its slots, of 8 to 30 4 m short; others keep theirs.
    const bool restops = members >= 5 && members <= 30;
    const float stopAt = members <= 7 ? 3.0f : 4.0f;
    // Each member's walk writes only the member's own components and object, so large crowds
    // share it among the workers.
    walkCrowd(scene(), roster_, roster, followerTarget, myTexture, retexture_,
              [&slots, &still, members, layer, texture, slotRefs, slotCount, leader, restops, stopAt,
               lastDrawn](std::size_t i, const CrowdRoster::Member& m) {
                  NavMeshAgent* agent = m.agent;
                  Follower* follower = m.follower;
                  SkinnedMeshRenderer* look = follower ? follower->myColor.get() : nullptr;

                  if (follower) {
                      follower->myCrowd = members;
                      follower->master.set(leader);
                  }
                  m.object->setLayer(layer);

                  if (agent && restops) agent->stoppingDistance = stopAt;
                  // Members beyond the last slot keep their last destination.
                  if (i < slotCount)
                      if (GameObject* slot = slotRefs[i].get()) {
                          Transform& at = slot->transform();
                          if (agent) agent->setDestination(slots.of(i, at));
                          if (follower) follower->target.set(&at);
                      }
                  // Drawn with the cheap model while past the detail; drawInFullWhoLeft draws it in
                  // full again once it is not.
                  if (look && i > lastDrawn) look->lowDetail = true;

                  if (agent && m.body) {
                      if (agent->remainingDistance() > agent->stoppingDistance)
                          m.body->move(CharacterLocomotion::Course(agent->desiredVelocity()));
                      else
                          m.body->move(still);
                  }
                  return look && look->material().mainTexture.get() != texture;
              });

    drawInFullWhoLeft(roster);

    // The leader's own model mirrors the first member: heading and run blend.
    if (totalCrowd.empty()) return;
    GameObject& first = *totalCrowd.front();
    if (GameObject* d = dummy.get()) d->transform().setRotation(first.transform().rotation());
    if (Animator* leaderAnim = pAnim.get())
        if (const Animator* firstAnim = first.getComponent<Animator>())
            leaderAnim->setFloat(kForwardParam, firstAnim->getFloat(kForwardParam));
}

void PlayerBehaviour::drawInFullWhoLeft(const std::vector<CrowdRoster::Member>& roster) {
    // This frame's cheap members are the crowd past the detail. The tag search lists members in
    // creation order, as the last list was made, so one walk through both finds the members
    // cheap before and not now: back within the detail (the crowd shrank, or the detail grew),
    // or out of the crowd (converted, or gone), where nothing else would ever draw them in full.
    // The roster holds each member's id and follower, so the walk reads no member's object.
    const std::size_t lastDrawn = static_cast<std::size_t>(std::max(crowdDetail, 0));
    auto showAgain = [](const Cheap& h) {
        if (SkinnedMeshRenderer* look = h.look.get()) look->lowDetail = false;
    };
    cheapNow_.clear();
    auto before = cheap_.begin();
    for (std::size_t i = lastDrawn + 1; i < roster.size(); ++i) {
        const CrowdRoster::Member& member = roster[i];
        for (; before != cheap_.end() && before->id < member.id; ++before) showAgain(*before);
        if (before != cheap_.end() && before->id == member.id) {
            cheapNow_.push_back(std::move(*before++));
        } else if (const Follower* follower = member.follower; follower && follower->myColor) {
            cheapNow_.push_back({member.id, follower->myColor});
        }
    }
    for (; before != cheap_.end(); ++before) showAgain(*before);
    std::swap(cheap_, cheapNow_);
}

void PlayerBehaviour::UpGrade() {
    log().write(std::to_string(GameManager::score));
    if (upgradeCharValue < GameManager::score) {
        Store& s = store();
        GameManager::score = saturatingSub(GameManager::score, upgradeCharValue);
        upgradeCharValue = saturatingMul(upgradeCharValue, 2);
        writeStored(s, kUpgrade1, upgradeCharValue);
        writeStored(s, kPlayerScore, GameManager::score);
        GameManager::cAmount = saturatingAdd(GameManager::cAmount, 1);
        writeStored(s, kPlayerAmount, GameManager::cAmount);
        // The new member goes to the slot numbered like the new crowd size.
        spawnAtSlot(static_cast<std::size_t>(GameManager::cAmount));
        show(cointext, readStored(s, kPlayerScore));
        show(upgradText, upgradeCharValue);
        show(CrowdText, readStored(s, kPlayerAmount));
    } else {
        setShown(upgradeCoinUi, false);
        setShown(noCoin, true);
    }
}

void PlayerBehaviour::UpGrade2() {
    if (upgradehouseValue < GameManager::score) {
        Store& s = store();
        GameManager::score = saturatingSub(GameManager::score, upgradehouseValue);
        upgradehouseValue = saturatingMul(upgradehouseValue, 2);
        writeStored(s, kUpgrade2, upgradehouseValue);
        houseLevel = saturatingAdd(houseLevel, 1);
        writeStored(s, kHouseLev, houseLevel);
        writeStored(s, kPlayerScore, GameManager::score);
        show(cointext, readStored(s, kPlayerScore));
        show(upgrad2Text, upgradehouseValue);
        show(HouseLevelTxt, houseLevel);
    } else {
        setShown(upgrade2CoinUi, false);
        setShown(noCoin2, true);
    }
}

} // namespace throng
