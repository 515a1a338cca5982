/*
 * Two states for an opponent's leader: one hunts the controller's current target, the other halts
 * and turns to face the first target. Each step of the hunt re-aims the agent, reads the target's
 * crowd, then decides between going on, eliminating the target or fleeing. handOver builds the
 * successor on the spot, so whatever its constructor does happens before the leaving state's Exit.
 */
#include "opponents/persue.h"

#include <vector>

#include "opponents/ai.h"
#include "opponents/idle.h"
#include "opponents/patrol.h"
#include "opponents/run_away.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "player/player_behaviour.h"
#include "rules/teams.h"

namespace throng {

namespace {
constexpr int kEliminateBelow = 5;
constexpr float kPlayerChaseTime = 2.0f; // on the pursuit clock

void deactivateTagged(Scene& scene, const std::string& tag) {
    // A copy: every deactivation changes the tag index.
    const std::vector<GameObject*> tagged = scene.findWithTag(tag);
    for (GameObject* go : tagged) go->setActive(false);
}
} // namespace

// Runs from the constructor, so the agent is released and up to speed before Enter. Without a
// controller the fixed rival speed applies.
void Persue::begin() {
    log().write("PURSUE");
    if (NavMeshAgent* a = agent.get()) {
        const Ai* ai = controller();
        a->speed = ai ? ai->chaseSpeed() : kRivalChaseSpeed;
        a->isStopped = false;
    }
}

void Persue::Enter() {
    Ai* ai = controller();
    if (Transform* t = target(); t && ai) {
        if (targetIsPlayer()) {
            log().write("player" + t->gameObject().tag());
            const auto* crowd = t->gameObject().getComponent<PlayerBehaviour>();
            // Against the player the destination is the first follower, not the leader; with no
            // followers the previous destination stays.
            if (crowd && !crowd->followerTarget.empty()) ai->myDesination = crowd->followerTarget.front();
        } else {
            ai->myDesination = &t->gameObject();
        }
    }
    if (ai) {
        ai->myState = Ai::CurrentState::Pursure;
        // Left over from an earlier chase, a value above 2 would end this one on its first steps.
        ai->clockt = 0.0f;
    }
    stage = EVENT::UPDATE;
}

void Persue::Update() {
    Ai* ai = controller();
    if (ai) ai->Clock();
    Transform* t = target();
    if (!t) return; // nothing to chase; the next target refresh gives one
    if (NavMeshAgent* a = agent.get()) a->setDestination(t->position());

    GameObject& prey = t->gameObject();
    const bool isPlayer = targetIsPlayer();
    count = targetCrowd();
    // No return here: the crowd checks below still run in this step, and their hand-over replaces
    // this one.
    if (isPlayer && ai && ai->clockt > kPlayerChaseTime) handOver<Patrol>();

    // Tested before equality, so 4 against 4 eliminates the target while 5 against 5 makes us
    // flee. With 7 against our 9 neither branch applies and the chase goes on.
    if (count < kEliminateBelow) {
        Scene& scene = prey.scene();
        // Stays empty for a target that is not the player's leader and has no controller; then
        // only the target itself is switched off.
        std::string crowdTag;
        if (isPlayer) {
            crowdTag = kPlayerTeam;
        } else if (const Ai* rival = prey.getComponent<Ai>()) {
            crowdTag = rival->teamTag;
        }
        prey.setActive(false);
        if (!crowdTag.empty()) deactivateTagged(scene, crowdTag);
        log().write("exiting from follow");
        handOver<Patrol>();
    } else if (ownCrowd() == count) {
        handOver<RunAway>();
    }
}

void Persue::Exit() {
    stage = EVENT::EXIT;
}

void Attack::Enter() {
    if (NavMeshAgent* a = agent.get()) a->isStopped = true;
    States::Enter();
}

void Attack::Update() {
    if (Transform* first = player.get(); first && leader()) {
        Transform& self = leader()->transform();
        const Vec3 d = first->position() - self.position();
        // Height is dropped so that the leader turns about the vertical only and never tilts.
        const Vec3 flat(d.x, 0.0f, d.z);
        // Straight above or below: no heading to turn to.
        if (glm::dot(flat, flat) > 1e-12f) {
            const Quat look = glm::quatLookAtLH(glm::normalize(flat), Vec3(0, 1, 0));
            // An eased turn: each frame covers a share of the angle still left, so at 0.02 s and
            // speed 2 that is 4 percent.
            self.setRotation(glm::slerp(self.rotation(), look, deltaTime() * rotationSpeed));
        }
    }
    if (!CanAttackPlayer()) handOver<Idle>();
}

void Attack::Exit() {
    States::Exit();
}

} // namespace throng
