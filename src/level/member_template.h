#pragma once
#include <vector>

#include "level/level_data.h"
#include "platform/core/template.h"

namespace throng {

class GameObject;
class Scene;

// The crowd member every team is made of: follower, lean-steered agent, locomotion,
// animator, contact sphere, a body with a skinned mesh and a switched-off conversion effect.
Template memberTemplate(const MemberData& member);

// Formation slots as children of a leader: a sunflower spiral, slot 0 nearest the leader,
// each slot about `spacing` from its neighbours, so that a crowd of any size stays round.
std::vector<GameObject*> makeFormationSlots(Scene& scene, GameObject& leader, int count, float spacing);

} // namespace throng
