// Path-planned agents (leaders) on DetourCrowd. The destination may move every frame: the
// corridor's end is slid along with it, and only a large jump asks for a new path, so the
// planner's work stays flat.
#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/scene.h"
#include "platform/nav/nav_world_impl.h"

namespace throng {

namespace {

constexpr float kReplanJump = 3.0f;    // a target that jumped farther gets a fresh path
constexpr float kCorridorSlack = 0.5f; // a slid corridor end this far off the target re-plans
// Both the crowd's init and the clamp in fillParams use it, so no agent is wider than the crowd
// was set up for.
constexpr float kCrowdMaxRadius = 2.0f;
// Index of the avoidance preset the agents use; ensureCrowd fills that preset in, so the two must
// agree.
constexpr int kAvoidanceType = 1;

float distXZ(const float* a, const Vec3& b) {
    const float dx = a[0] - b.x, dz = a[2] - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
// Reads z as the third float from &a.x, so Vec3 must hold x, y and z side by side.
float distXZ(const Vec3& a, const Vec3& b) {
    return distXZ(&a.x, b);
}

// The top speed comes in apart from the agent's own, because preparePlanned lowers it while
// braking. Fields not set here stay zero from the memset.
void fillParams(const NavMeshAgent& a, float maxSpeed, dtCrowdAgentParams& p) {
    std::memset(&p, 0, sizeof(p));
    p.radius = std::clamp(a.radius, 0.05f, kCrowdMaxRadius);
    p.height = std::max(a.height, 0.1f);
    p.maxAcceleration = std::max(a.acceleration, 0.0f);
    p.maxSpeed = std::max(maxSpeed, 0.0f);
    // Both ranges grow with the clamped radius: 0.5 gives 6 for neighbours and 15 for path
    // shortcuts.
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = kAvoidanceType;
    p.separationWeight = 2.0f;
    p.queryFilterType = 0;
}

} // namespace

// Every index is dropped with the crowd it belonged to. Agents keep their position, velocity and
// destination, which is all addToCrowd needs to enter them again.
void NavMeshWorld::Impl::resetCrowd() {
    for (NavMeshAgent* a : crowdSlots) {
        if (!a) continue;
        a->crowdIndex_ = -1;
    }
    crowdSlots.clear();
    crowdState.clear();
    crowd.reset();
    crowdCapacity = 0;
    straightPath.clear();
}

// Growing means building a new crowd and entering the old members again, which gives them new
// indices. When set-up fails there is no crowd left and every member's index is -1.
void NavMeshWorld::Impl::ensureCrowd(int needed) {
    // Also ends the recursion: addToCrowd below calls back here, and by then the new capacity is
    // enough.
    if (crowd && needed <= crowdCapacity) return;
    std::vector<NavMeshAgent*> keep;
    for (NavMeshAgent* a : crowdSlots)
        if (a) keep.push_back(a);
    // Must follow the copy into keep, as it empties crowdSlots.
    resetCrowd();
    int cap = 64;
    while (cap < needed) cap *= 2;
    std::unique_ptr<dtCrowd, NavMeshDeleter> c(dtAllocCrowd());
    if (!c || !c->init(cap, kCrowdMaxRadius, mesh.get())) {
        log("NavMesh: could not set up the path planner");
        return;
    }
    // Avoidance presets, coarse to fine; leaders use the second.
    dtObstacleAvoidanceParams oa;
    // Starting from preset 0 keeps Detour's own values for the fields not set below; each later
    // preset changes only what differs from the one before.
    std::memcpy(&oa, c->getObstacleAvoidanceParams(0), sizeof(oa));
    oa.velBias = 0.5f;
    oa.adaptiveDivs = 5;
    oa.adaptiveRings = 2;
    oa.adaptiveDepth = 1;
    c->setObstacleAvoidanceParams(0, &oa);
    oa.adaptiveDepth = 2;
    c->setObstacleAvoidanceParams(1, &oa);
    oa.adaptiveDivs = 7;
    oa.adaptiveDepth = 3;
    c->setObstacleAvoidanceParams(2, &oa);
    // These members are set before agents are entered again, since addToCrowd reads all of them.
    crowd = std::move(c);
    crowdCapacity = cap;
    crowdSlots.assign(static_cast<std::size_t>(cap), nullptr);
    crowdState.assign(static_cast<std::size_t>(cap), PlannedState{});
    // Detour hands out the first free index, so sorting makes the new indices follow order_ and
    // not the old slots.
    std::sort(keep.begin(), keep.end(),
              [](const NavMeshAgent* a, const NavMeshAgent* b) { return a->order_ < b->order_; });
    for (NavMeshAgent* a : keep) addToCrowd(*a);
}

// Does nothing for an agent already in. False means that no crowd could be made or that it refused
// the agent, whose index then stays -1.
bool NavMeshWorld::Impl::addToCrowd(NavMeshAgent& a) {
    if (a.crowdIndex_ >= 0) return true;
    int used = 0;
    for (const NavMeshAgent* s : crowdSlots) used += s != nullptr;
    ensureCrowd(used + 1);
    if (!crowd) return false;
    dtCrowdAgentParams p;
    fillParams(a, a.speed, p);
    const int idx = crowd->addAgent(&a.position_.x, &p);
    if (idx < 0) return false;
    a.crowdIndex_ = idx;
    crowdSlots[static_cast<std::size_t>(idx)] = &a;
    PlannedState& state = crowdState[static_cast<std::size_t>(idx)];
    // The slot may have served another agent, so nothing of its state may carry over.
    state = PlannedState{};
    // Records what addAgent was given, so preparePlanned sends parameters again only once one
    // differs.
    state.paramKey[0] = p.radius;
    state.paramKey[1] = p.height;
    state.paramKey[2] = p.maxAcceleration;
    state.paramKey[3] = p.maxSpeed;
    // A fresh crowd agent has no target; this makes preparePlanned look the destination up on the
    // mesh again.
    if (a.hasDestination_) a.destinationDirty_ = true;
    // Carry the speed over, so a warp or a switch of steering does not stop it dead.
    if (dtCrowdAgent* ag = crowd->getEditableAgent(idx)) {
        ag->vel[0] = a.velocity_.x;
        ag->vel[2] = a.velocity_.z;
    }
    return true;
}

void NavMeshWorld::Impl::removeFromCrowd(NavMeshAgent& a) {
    if (a.crowdIndex_ >= 0 && crowd) {
        crowd->removeAgent(a.crowdIndex_);
        crowdSlots[static_cast<std::size_t>(a.crowdIndex_)] = nullptr;
        crowdState[static_cast<std::size_t>(a.crowdIndex_)] = PlannedState{};
    }
    a.crowdIndex_ = -1;
}

bool NavMeshWorld::Impl::targetActive(const NavMeshAgent& a) const {
    return a.crowdIndex_ >= 0 && crowdState[static_cast<std::size_t>(a.crowdIndex_)].targetActive;
}

// Length across of the path still to walk, over at most 32 corners. Without a valid path it falls
// back to the straight distance, which can be shorter than the real way.
float NavMeshWorld::Impl::plannedRemaining(const NavMeshAgent& a) const {
    const dtCrowdAgent* ag = a.crowdIndex_ >= 0 ? crowd->getAgent(a.crowdIndex_) : nullptr;
    if (!ag || !targetActive(a) || ag->targetState != DT_CROWDAGENT_TARGET_VALID)
        return distXZ(a.position_, a.target_);
    const dtPathCorridor& corr = ag->corridor;
    float pts[32 * 3];
    int count = 0;
    if (dtStatusFailed(straightPath.find(*query, ag->npos, corr.getTarget(), corr.getPath(),
                                         corr.getPathCount(), pts, nullptr, nullptr, &count, 32)) ||
        count == 0)
        return distXZ(a.position_, a.target_);
    float len = 0.0f;
    const float* prev = ag->npos;
    for (int i = 0; i < count; ++i) {
        len += dtVdist2D(prev, &pts[i * 3]);
        prev = &pts[i * 3];
    }
    len += distXZ(prev, a.target_); // a truncated or partial path: the rest as the crow flies
    return len;
}

void NavMeshWorld::Impl::preparePlanned(NavMeshAgent& a) {
    if (a.crowdIndex_ < 0 && !addToCrowd(a)) return;
    const int idx = a.crowdIndex_;
    // Taken only after addToCrowd, which may grow the crowd and reassign crowdState, leaving an
    // earlier reference dangling.
    PlannedState& state = crowdState[static_cast<std::size_t>(idx)];
    bool moved = false;
    if (a.destinationDirty_) {
        // Cleared even if the search finds nothing; the previous target, if there was one, then
        // stays in force.
        a.destinationDirty_ = false;
        dtPolyRef ref = 0;
        Vec3 at;
        // The same answer as nearest(), first looked for as near as the old target lies.
        const float near = a.targetValid_ ? 1.05f * glm::length(a.destination_ - a.target_) + 0.1f : 0.0f;
        if (nearestWithin(a.destination_,
                          Vec3(snapExtent, std::max(snapExtent, input.agentHeight * 2.0f), snapExtent), near,
                          ref, at)) {
            moved = !a.targetValid_ || distXZ(at, a.target_) > 1e-4f;
            a.target_ = at;
            a.targetPoly_ = ref;
            a.targetValid_ = true;
        }
    }
    const float stop = std::max(0.0f, a.stoppingDistance);
    const float straight = distXZ(a.position_, a.target_);
    // pathRemaining was measured at the end of the last step, so the straight distance serves as
    // its lower bound.
    float rem = state.targetActive ? std::max(state.pathRemaining, straight) : straight;
    // The stored length led to the old target, so up to kReplanJump is taken off: 10 left with the
    // new target 2 away gives 7, while 4 left gives 2.
    if (moved && state.targetActive) rem = std::max(straight, state.pathRemaining - kReplanJump);
    const float arriveAt = std::max(stop, 0.05f);
    // The extra 0.25 keeps an agent from flickering at the edge: with a stopping distance of 1 it
    // arrives at 1 and sets off again only beyond 1.25.
    if (state.arrived && straight > arriveAt + 0.25f) state.arrived = false;
    if (!state.arrived && rem <= arriveAt && a.hasDestination_) state.arrived = true;
    const bool walk = a.hasDestination_ && a.targetValid_ && !a.isStopped && !state.arrived;

    if (walk) {
        dtCrowdAgent* ag = crowd->getEditableAgent(idx);
        if (!state.targetActive) {
            crowd->requestMoveTarget(idx, a.targetPoly_, &a.target_.x);
            state.requested = a.target_;
            state.targetActive = true;
        } else if (moved) {
            // Measured from the last full request, not the last slide, so small moves add up:
            // three slides of 1 the same way reach 3 and ask for a new path.
            const bool near = distXZ(a.target_, state.requested) < kReplanJump;
            if (near && ag->targetState == DT_CROWDAGENT_TARGET_VALID &&
                ag->corridor.moveTargetPosition(&a.target_.x, query.get(), &filter) &&
                distXZ(ag->corridor.getTarget(), a.target_) < kCorridorSlack) {
                // The crowd compares targetRef with the corridor's last polygon near the path's
                // end and re-plans when they differ, so both must follow the slide.
                dtVcopy(ag->targetPos, ag->corridor.getTarget());
                ag->targetRef = ag->corridor.getLastPoly();
            } else if (!near || ag->targetState == DT_CROWDAGENT_TARGET_VALID ||
                       ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
                // A near move while a request is still being worked out does not get here, so that
                // request is not started over.
                crowd->requestMoveTarget(idx, a.targetPoly_, &a.target_.x);
                state.requested = a.target_;
            }
        }
    } else if (state.targetActive) {
        // The agent stays in the crowd without a target, so others still steer round it.
        crowd->resetMoveTarget(idx);
        state.targetActive = false;
    }

    // Brake ahead of the stopping distance, as the planner only slows for the path's end.
    float maxSpeed = std::max(a.speed, 0.0f);
    // Speed from which the agent can just stop in the distance left, v = sqrt(2ad): acceleration 8
    // with 0.25 to go gives 2.
    if (walk && stop > 0.0f) {
        const float brake = std::sqrt(2.0f * std::max(a.acceleration, 1e-3f) * std::max(rem - stop, 0.0f));
        // The floor of 5% keeps it creeping until it counts as arrived; otherwise the speed would
        // fade to nothing just short of the stopping distance.
        maxSpeed = std::clamp(brake, 0.05f * maxSpeed, maxSpeed);
    }
    dtCrowdAgentParams p;
    fillParams(a, maxSpeed, p);
    if (p.radius != state.paramKey[0] || p.height != state.paramKey[1] ||
        p.maxAcceleration != state.paramKey[2] || p.maxSpeed != state.paramKey[3]) {
        crowd->updateAgentParameters(idx, &p);
        state.paramKey[0] = p.radius;
        state.paramKey[1] = p.height;
        state.paramKey[2] = p.maxAcceleration;
        state.paramKey[3] = p.maxSpeed;
    }
}

// Copies the crowd's result back to the agent, so it must run after crowd->update.
void NavMeshWorld::Impl::finishPlanned(NavMeshAgent& a, float dt) {
    dtCrowdAgent* ag = crowd->getEditableAgent(a.crowdIndex_);
    if (!ag || !ag->active) return;
    if (!circles.empty()) {
        float x = ag->npos[0], z = ag->npos[2];
        pushOutOfCircles(x, z, std::clamp(a.radius, 0.05f, kCrowdMaxRadius));
        if (x != ag->npos[0] || z != ag->npos[2]) {
            const float want[3] = {x, ag->npos[1], z};
            // Moving through the corridor keeps its first polygon in step with the position and
            // holds the push to the mesh, so the agent may end short of the wanted point.
            ag->corridor.movePosition(want, query.get(), &filter);
            dtVcopy(ag->npos, ag->corridor.getPos());
        }
    }
    a.position_ = Vec3(ag->npos[0], ag->npos[1], ag->npos[2]);
    a.poly_ = ag->corridor.getFirstPoly();
    a.velocity_ = Vec3(ag->vel[0], 0.0f, ag->vel[2]);
    a.desiredVelocity_ = targetActive(a) ? Vec3(ag->dvel[0], 0.0f, ag->dvel[2]) : Vec3(0.0f);
    a.steerVelocity_ = a.velocity_;
    // Needs position_ from above for its straight-line fallback; preparePlanned reads the result
    // in the next step.
    crowdState[static_cast<std::size_t>(a.crowdIndex_)].pathRemaining =
        a.targetValid_ ? plannedRemaining(a) : 0.0f;
    writeTransform(a);

    if (a.updateRotation && a.updatePosition) {
        const float vx = a.velocity_.x, vz = a.velocity_.z;
        // Below a speed of 0.1 the heading is too unsteady to turn towards.
        if (vx * vx + vz * vz > 0.01f) {
            const Vec3 f = a.transform().forward();
            const float cur = std::atan2(f.x, f.z);
            // Wrapped below to the shorter way round: from 170 to -170 degrees is -340, which
            // becomes +20.
            float delta = std::atan2(vx, vz) - cur;
            while (delta > 3.14159265f) delta -= 6.2831853f;
            while (delta < -3.14159265f) delta += 6.2831853f;
            // angularSpeed is in degrees a second: 120 over a step of 0.05 s allows 6 degrees.
            const float maxTurn = glm::radians(std::max(a.angularSpeed, 0.0f)) * dt;
            delta = std::clamp(delta, -maxTurn, maxTurn);
            a.transform().setRotation(glm::angleAxis(cur + delta, Vec3(0, 1, 0)));
        }
    }
}

// Over this step's planned list only: the members are not walked.
void NavMeshWorld::Impl::stepPlanned(float dt) {
    // All agents are prepared before the one crowd update, which moves them together, and only
    // then read back.
    bool any = false;
    for (std::size_t i : planned) {
        NavMeshAgent* a = agents[i];
        if (a->steering == NavSteering::Planned && a->onMesh_) {
            preparePlanned(*a);
            any = any || a->crowdIndex_ >= 0;
        } else if (a->crowdIndex_ >= 0) {
            removeFromCrowd(*a); // switched to Follow: it keeps its speed
        }
    }
    // The crowd is tested as well because a later agent's failed growth can drop it after `any`
    // was set.
    if (!any || !crowd) return;
    crowd->update(dt, nullptr);
    for (std::size_t i : planned)
        if (agents[i]->crowdIndex_ >= 0) finishPlanned(*agents[i], dt);
}

} // namespace throng
