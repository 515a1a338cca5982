#include "opponents/run_away.h"

#include <algorithm>

#include "opponents/ai.h"
#include "opponents/idle.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_mesh.h"
#include "world/game_environment.h"

namespace throng {

namespace {
constexpr float kFlightReach = 10.0f; // the flight point lies this many separations beyond us
constexpr float kSafeNear = 50.0f;    // this near the flight house the flight is over
constexpr float kGroundMargin = 1.0f; // how far inside the ground's edge a cut-short flight ends

// The agent ignores a destination far off its mesh and keeps walking where it was going, so a
// flight point beyond the ground is cut short where the ground ends, in the same direction.
Vec3 withinGround(Scene& scene, const Vec3& from, const Vec3& to) {
    const NavMeshWorld& nav = NavMeshWorld::of(scene);
    if (!nav.built()) return to;
    const Vec3 lo = nav.input().groundMin + Vec3(kGroundMargin),
               hi = nav.input().groundMax - Vec3(kGroundMargin);
    if (from.x < lo.x || from.x > hi.x || from.z < lo.z || from.z > hi.z) return to;
    const Vec3 d = to - from;
    float t = 1.0f;
    if (d.x > 0.0f) t = std::min(t, (hi.x - from.x) / d.x);
    if (d.x < 0.0f) t = std::min(t, (lo.x - from.x) / d.x);
    if (d.z > 0.0f) t = std::min(t, (hi.z - from.z) / d.z);
    if (d.z < 0.0f) t = std::min(t, (lo.z - from.z) / d.z);
    return t < 1.0f ? from + d * t : to;
}
} // namespace

void RunAway::begin() {
    log().write("RUNAWAY" + tag);
    if (NavMeshAgent* a = agent.get()) {
        const Ai* ai = controller();
        a->speed = ai ? ai->chaseSpeed() : kRivalChaseSpeed;
        a->isStopped = false;
    }
}

void RunAway::Enter() {
    if (Ai* ai = controller()) {
        ai->myState = Ai::CurrentState::RunAway;
        ai->myDesination = npc;
    }
    stage = EVENT::UPDATE;
}

void RunAway::Update() {
    const Vec3 self = here();
    if (CanSeePlayer()) {
        limit = 0.0f;
        const Vec3 danger = target()->position();
        if (throng::distance(self, danger) < dangerDistane) {
            log().write("via");
            if (NavMeshAgent* a = agent.get())
                a->setDestination(withinGround(npc->scene(), self, self + kFlightReach * (self - danger)));
        }
        return;
    }
    log().write("checking this condition");
    if (limit == 0.0f) {
        limit = 1.0f;
        currentCheckPoint = GameEnvironment::Instance(npc->scene()).randomCheckPoint();
        if (Ai* ai = controller()) ai->myDesination = currentCheckPoint;
        if (GameObject* house = currentCheckPoint.get())
            if (NavMeshAgent* a = agent.get()) a->setDestination(house->transform().position());
    }
    // A level without houses has nowhere to flee to: the flight ends at once.
    const GameObject* house = currentCheckPoint.get();
    if (!house || throng::distance(self, house->transform().position()) < kSafeNear) handOver<Idle>();
}

void RunAway::Exit() {
    stage = EVENT::EXIT;
    limit = 0.0f;
}

} // namespace throng
