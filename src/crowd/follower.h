#pragma once
#include <span>

#include "platform/anim/locomotion.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"
#include "platform/nav/nav_agent.h"
#include "platform/render_model/renderers.h"

namespace throng {

// One crowd member of any team. Its leader steers it and writes its public fields every frame;
// what the member owns is its standing in fights: protection until it first reaches its leader,
// converting members of smaller crowds on contact, and the cool-down after a conversion.
// What the frame reads of every member, up to convertTime, lies together ahead of the rest.
class Follower : public Component {
public:
    Ref<Transform> target;            // formation slot given by the leader (the spawner at first)
    Ref<Transform> master;            // the leader; empty until a leader adopts the member
    Ref<SkinnedMeshRenderer> myColor; // body renderer; leaders put their team texture on it
    int myCrowd = 0;                  // the whole team's size, as last counted by the leader

private:
    int stop = 0; // busy counter: non-zero while a conversion of ours is in progress
    int inv = 0;  // 1 once the member has become vulnerable, for good

public:
    float distance = 0.0f; // last measured distance to master (start value from the template)
    bool involnerable = true;
    bool converted = false; // just converted: can neither convert nor be converted
    float convertTime = 1.0f;
    Ref<NavMeshAgent> agent; // leaders look these two up on the object themselves
    Ref<CharacterLocomotion> charater;

private:
    Ref<GameObject> guy; // our most recent victim

public:
    Ref<GameObject> particle; // effect switched on at each conversion we make

    void awake() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

    int stopCount() const { return stop; }
    int invLatch() const { return inv; }
    GameObject* lastVictim() const { return guy.get(); }

private:
    // The per-frame steps of a run of members, which the scene calls in place of each one's:
    // a member's step reads its own object and its leader and writes only its own fields, so
    // a long run is shared among the workers.
    static void updateRun(Scene& scene, std::span<Component* const> run);
    void step(); // the per-frame step, for update and updateRun alike
    // End of the cool-down: frees the victim of the conversion that started it, and us.
    Sequence Convert(Ref<GameObject> victim);
};

} // namespace throng
