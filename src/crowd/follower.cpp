#include "crowd/follower.h"

#include "platform/core/context.h"
#include "platform/physics/collider.h"
#include "rules/teams.h"

namespace throng {

namespace {
// A member becomes vulnerable the first time it is closer than this to its leader.
constexpr float kProtectionRange = 15.0f;
} // namespace

void Follower::update() {
    if (Transform* m = master.get()) distance = throng::distance(transform().position(), m->position());
    if (inv == 0 && distance < kProtectionRange && involnerable) {
        involnerable = false;
        inv = 1;
    }
}

void Follower::onTriggerEnter(Collider& other) {
    // Our own standing first: a protected, cooling or busy member converts nobody, whoever it
    // touched, and the contact ends before the other object is read.
    if (involnerable || converted || stop != 0) return;
    GameObject& them = other.gameObject();
    // The scene keeps one copy of each tag: the same copy is the same team.
    const std::string& ours = gameObject().tag();
    if (const std::string& theirs = them.tag(); &theirs == &ours || theirs == ours) return;
    Follower* victim = them.getComponent<Follower>();
    if (!victim) return; // leaders, houses and scenery are never converted
    if (victim->involnerable || victim->converted) return;
    if (victim->myCrowd >= myCrowd) return; // only a strictly larger crowd converts

    victim->converted = true;
    const bool wasPlayers = them.compareTag(kPlayerTeam);
    them.setTag(gameObject().tag());
    if (wasPlayers || them.compareTag(kPlayerTeam))
        context().feedback->moment(wasPlayers ? Moment::MemberLost : Moment::MemberWon,
                                   them.transform().position(), 1);
    guy = &them;
    ++stop;
    startSequence(Convert(guy));
    if (GameObject* effect = particle.get()) effect->setActive(true);
}

void Follower::onTriggerExit(Collider& /*other*/) {
    stop = 0;
}

Sequence Follower::Convert(Ref<GameObject> victim) {
    co_await wait(convertTime);
    // Each sequence frees the member it was started for: a later conversion of ours (after a
    // contact left our volume) has a sequence of its own, and must not leave this one stuck.
    if (GameObject* v = victim.get())
        if (Follower* f = v->getComponent<Follower>()) f->converted = false;
    stop = 0;
}

} // namespace throng
