#pragma once
#include <vector>

#include "platform/core/template.h"

namespace throng {

class GameObject;
class Scene;

// How every crowd member is made (the member template's values).
struct MemberData {
    float speed = 5.5f;            // agent speed, units per second
    float agentRadius = 0.45f;     // how close members stand to one another
    float triggerRadius = 0.55f;   // contact volume: two members touch below twice this
    float stoppingDistance = 0.3f; // for crowds the leader leaves it to the member
    float convertTime = 1.0f;      // cool-down after a conversion, seconds
    float distance = 100.0f;       // protected until first within 15 units of a leader
};

// The crowd member every team is made of: follower, lean-steered agent, locomotion,
// animator, contact sphere, a body with a skinned mesh and a switched-off conversion effect.
Template memberTemplate(const MemberData& member);

// Formation slots as children of a leader: a sunflower spiral, slot 0 nearest the leader,
// each slot about `spacing` from its neighbours, so that a crowd of any size stays round.
std::vector<GameObject*> makeFormationSlots(Scene& scene, GameObject& leader, int count, float spacing);

} // namespace throng
