#include "opponents/ai.h"

#include <algorithm>
#include <limits>

#include "crowd/follower.h"
#include "crowd/member_steps.h"
#include "houses/capture_component.h"
#include "hud/in_game_score_list.h"
#include "match/game_manager.h"
#include "opponents/idle.h"
#include "opponents/states.h"
#include "platform/anim/locomotion.h"
#include "platform/core/context.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/render_model/renderers.h"
#include "platform/store/store.h"
#include "rules/teams.h"
#include "world/spawn_manger.h"

namespace throng {

namespace {
constexpr float kRefreshEvery = 0.05f;
constexpr int kEliminatedBelow = 3;
constexpr int kSteeredAbove = 2;
constexpr float kPursuitClockRate = 25.0f;

// The starting crowd is drawn from A - 2 to A + 1 around the player's stored crowd A. Stored
// values are outside input: the bounds are kept inside the int range rather than wrapping.
int startingCrowd(Random& random, int stored) {
    const long long lo = static_cast<long long>(stored) - 2, hi = static_cast<long long>(stored) + 2;
    constexpr long long kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    return random.range(static_cast<int>(std::clamp(lo, kMin, kMax)),
                        static_cast<int>(std::clamp(hi, kMin, kMax)));
}
} // namespace

Ai::Ai() = default;
Ai::~Ai() = default;

void Ai::start() {
    startSequence(refresh());
    agent = gameObject().getComponent<NavMeshAgent>();
    anim = gameObject().getComponent<Animator>();
    if (!myDesination) myDesination = &gameObject();
    beginState(newState<Idle>());

    const int n = startingCrowd(random(), readStored(store(), kPlayerAmount));
    GameObject* spawner = scene().find(kSpawnManger);
    SpawnManger* manger = spawner ? spawner->getComponent<SpawnManger>() : nullptr;
    // One member per slot; a draw beyond the slots spawns what the slots hold.
    const std::size_t spawned = std::min(static_cast<std::size_t>(std::max(n, 0)), followerTarget.size());
    if (manger)
        for (std::size_t i = 0; i < spawned; ++i)
            manger->SpawnAi(followerTarget[i].get(), myTexture, teamTag);
    if (!startGame) setShown(indicator, false);
}

Sequence Ai::refresh() {
    // One refresh every 0.05 s for as long as the leader is in play.
    for (;;) {
        if (startGame) setShown(indicator, true);
        RefreshEnemiesList();
        co_await wait(kRefreshEvery);
    }
}

void Ai::RefreshEnemiesList() {
    float best = std::numeric_limits<float>::infinity();
    const Vec3 here = transform().position();
    const std::string& self = gameObject().name();
    for (const Ref<GameObject>& candidate : enemies) {
        GameObject* go = candidate.get();
        if (!go || !go->activeSelf() || go->name() == self) continue;
        const float d = distance(here, go->transform().position());
        if (d < best) {
            best = d;
            player = &go->transform();
        }
    }
}

void Ai::Clock() {
    clockt += time().deltaTime * kPursuitClockRate;
}

void Ai::beginState(std::unique_ptr<States> next) {
    currentState = std::move(next);
}

void Ai::update() {
    if (const InGameScoreList* board = forHiScore.get()) topSore = board->highestScore;
    if (currentState)
        if (std::unique_ptr<States> next = currentState->Process()) currentState = std::move(next);
    if (!followerAI || ISAddToCrowd || teamTag.empty()) return;
    crowdStep();
}

void Ai::crowdStep() {
    // A copy: eliminations and conversions change the tag index while we walk it.
    // The team's entry is found by name once, and again only if the team is renamed.
    if (!teamEntry_ || teamEntry_->first != teamTag) teamEntry_ = scene().tagEntry(teamTag);
    const std::vector<GameObject*>& found =
        teamEntry_ ? scene().findWithTag(*teamEntry_) : scene().findWithTag(teamTag);
    totalCrowd.assign(found.begin(), found.end());
    crowd = static_cast<int>(totalCrowd.size());

    if (crowd < kEliminatedBelow) {
        for (GameObject* member : totalCrowd) member->setActive(false);
        gameObject().setActive(false);
        return;
    }

    if (crowd <= kSteeredAbove) return; // too few to steer: every member keeps its course
    Transform& self = transform();
    const std::vector<CrowdRoster::Member>& roster =
        roster_.refresh(scene(), teamEntry_, totalCrowd, gameObject());
    NavMeshAgent* own = agent.get();
    const std::size_t slotCount = followerTarget.size();
    const SlotFrame slots(self, slotOffsets_, std::min(slotCount, roster.size()));
    // Every member that runs goes the leader's way: its speed and heading are worked out once.
    const CharacterLocomotion::Course running =
        CharacterLocomotion::Course::sharedBy(own ? own->desiredVelocity() : Vec3(0.0f));
    const CharacterLocomotion::Course still(Vec3(0.0f));
    const CharacterLocomotion::Course& going = own ? running : still;
    // What every member is given, read once here: the walk's writes to the members could
    // otherwise be this controller's fields for all the compiler knows, and it reads them again.
    const int members = crowd;
    const int layer = TeamLayer;
    const float speed = memberSpeed;
    const Texture* const texture = myTexture.get();
    const Ref<GameObject>* const slotRefs = followerTarget.data();
    Transform* const leader = &self;
    // Each member's walk writes only the member's own components and object, so large crowds
    // share it among the workers.
    walkCrowd(scene(), roster_, roster, followerTarget, myTexture, retexture_,
              [&slots, &going, &still, members, layer, speed, texture, slotRefs, slotCount,
               leader](std::size_t i, const CrowdRoster::Member& m) {
                  // The leader itself, or an object named as it, is not one of the members steered.
                  if (m.namedAsLeader) return false;
                  bool retexture = false;
                  NavMeshAgent* memberAgent = m.agent;
                  if (Follower* follower = m.follower; follower && memberAgent) {
                      follower->myCrowd = members;
                      follower->master.set(leader);
                      if (const SkinnedMeshRenderer* look = follower->myColor.get())
                          retexture = look->material().mainTexture.get() != texture;
                      // Members beyond the last slot keep their last destination.
                      if (i < slotCount)
                          if (GameObject* slot = slotRefs[i].get()) {
                              Transform& at = slot->transform();
                              memberAgent->setDestination(slots.of(i, at));
                              follower->target.set(&at);
                          }
                      m.object->setLayer(layer);
                      memberAgent->speed = speed;
                  }
                  if (CharacterLocomotion* body = m.body) {
                      const bool away =
                          memberAgent && memberAgent->remainingDistance() > memberAgent->stoppingDistance;
                      body->move(away ? going : still);
                  }
                  return retexture;
              });
    // Nothing in the walk reads the leader's speed: set once, as each steered member would.
    const bool steered = std::any_of(roster.begin(), roster.end(), [](const CrowdRoster::Member& m) {
        return !m.namedAsLeader && m.follower && m.agent;
    });
    if (steered && own) own->speed = leaderSpeed;
}

void Ai::onDisable() {
    // Unloading the level is not an elimination: nothing to announce, and the markers go too.
    if (stop != 0 || gameObject().destroyed()) return;
    stop = 1;
    // Taken out with the crowds at the results: the team was not destroyed, so no message or sting.
    const bool eliminated = !matchOver();
    if (eliminated) context().feedback->moment(Moment::Eliminated, transform().position(), 1);
    if (Text* message = killMessage.get(); message && eliminated) {
        message->text = teamTag + " Destroyed ";
        message->color = Color32{myColor.r, myColor.g, myColor.b, 255}.toColor();
        message->gameObject().setActive(true);
    }
    setShown(indicator, false);
    setShown(crown, false);
    setShown(ui, false);
}

} // namespace throng
