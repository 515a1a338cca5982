#include "opponents/run_away.h"

#include "opponents/ai.h"
#include "opponents/idle.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "world/game_environment.h"

namespace throng {

namespace {
constexpr float kFleeSpeed = 28.0f;
constexpr float kFlightReach = 10.0f; // the flight point lies this many separations beyond us
constexpr float kSafeNear = 50.0f;    // this near the flight house the flight is over
} // namespace

void RunAway::begin() {
    log().write("RUNAWAY" + tag);
    if (NavMeshAgent* a = agent.get()) {
        a->speed = kFleeSpeed;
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
            if (NavMeshAgent* a = agent.get()) a->setDestination(self + kFlightReach * (self - danger));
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
