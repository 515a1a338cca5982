#include "crowd/follower.h"

#include "crowd/member_steps.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "rules/teams.h"

namespace throng {

namespace {
// A member becomes vulnerable the first time it is closer than this to its leader.
constexpr float kProtectionRange = 15.0f;
// Members in one run of steps from which the run is shared among the workers.
constexpr std::size_t kSharedRunFrom = 8192;
// A shorter run stays in the caches from one frame to the next: nothing is asked for ahead.
constexpr std::size_t kRunReadAheadFrom = 1024;
} // namespace

void Follower::awake() {
    scene().batchUpdates(typeid(Follower), &Follower::updateRun);
}

inline void Follower::step() {
    if (Transform* m = master.get()) distance = throng::distance(transform().position(), m->position());
    if (inv == 0 && distance < kProtectionRange && involnerable) {
        involnerable = false;
        inv = 1;
    }
}

void Follower::updateRun(Scene& scene, std::span<Component* const> run) {
    const bool readAhead = run.size() >= kRunReadAheadFrom;
    const auto steps = [run, readAhead](std::size_t begin, std::size_t end) {
        // What a step reads: the front of the member (up to its flags), then its transform.
        constexpr std::size_t kAhead = 16, kObjectAhead = 8, kFront = 128;
        for (std::size_t i = begin; i < end; ++i) {
            if (readAhead) {
                if (i + kAhead < end) {
                    const char* ahead = reinterpret_cast<const char*>(run[i + kAhead]);
                    __builtin_prefetch(ahead);
                    __builtin_prefetch(ahead + 64);
                    __builtin_prefetch(ahead + kFront - 1);
                }
                if (i + kObjectAhead < end) prefetchLines(&run[i + kObjectAhead]->transform());
            }
            // Every component in the run has started: in play is enabled with its object active
            // (as isActiveAndEnabled tells, without the call).
            auto* member = static_cast<Follower*>(run[i]);
            if (member->enabled() && member->gameObject().activeInHierarchy()) member->step();
        }
    };
    // A member's step is short: the workers are woken only for a run long enough to repay it.
    if (run.size() >= kSharedRunFrom)
        stepMembers(scene, run.size(), steps);
    else
        steps(0, run.size());
}

void Follower::update() {
    step();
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
