/*
 * Holds a rival leader as its own destination until `startGame` is set, then releases its agent
 * and picks the next state.
 */
#include "opponents/idle.h"

#include "opponents/ai.h"
#include "opponents/patrol.h"
#include "opponents/run_away.h"

namespace throng {

void Idle::Enter() {
    if (Ai* ai = controller()) {
        ai->myState = Ai::CurrentState::Idle;
        ai->myDesination = npc;
        // Ai::update steers the crowd only while this is set; Capture::takeOver clears it.
        ai->followerAI = true;
    }
    States::Enter();
}

void Idle::Update() {
    const Ai* ai = controller();
    if (!ai || !ai->startGame) return;
    if (NavMeshAgent* a = agent.get()) a->isStopped = false;
    if (CanSeePlayer() && PlayerCrowdCount())
        handOver<RunAway>();
    else
        handOver<Patrol>();
}

void Idle::Exit() {
    States::Exit();
}

} // namespace throng
