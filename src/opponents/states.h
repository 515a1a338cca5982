#pragma once
#include <memory>
#include <string>

#include "platform/anim/animator.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"
#include "platform/nav/nav_agent.h"
#include "platform/render_model/texture.h"

namespace throng {

class Ai;
class Log;
class Random;

// Base of an opponent's state machine: one object per state, owned by the leader's controller.
// A state that decides to leave creates its successor at once and keeps it until Process hands
// it to the controller; the old state is dropped then and never used again.
//
// The nine values a state is made with are passed on unchanged to every successor, so they stay
// what the controller gave its first state. `player` among them is the target as it was on the
// controller's first frame (the "first target"); the current target is the controller's own
// `player`, re-chosen every 0.05 s.
class States {
public:
    enum class STATE { IDLE = 0, PATROL = 1, PURSUE = 2, ATTACK = 3, SLEEP = 4, RUNAWAY = 5, CAPTURING = 6 };
    enum class EVENT { ENTER = 0, UPDATE = 1, EXIT = 2 };

    States(Ref<GameObject> _npc, Ref<Animator> _anim, Ref<Transform> _player, Ref<NavMeshAgent> _agent,
           Color32 _tColor, std::string _tag, TextureRef _aiChar, TextureRef _houseColor,
           TextureRef _selectdG);
    virtual ~States();
    States(const States&) = delete;
    States& operator=(const States&) = delete;

    STATE names = STATE::IDLE;

protected:
    EVENT stage = EVENT::ENTER;
    Ref<GameObject> npc;
    Ref<Animator> anim; // carried from state to state; no state drives it

public:
    Ref<Transform> player; // the first target

protected:
    std::unique_ptr<States> nextState;
    Ref<NavMeshAgent> agent;
    std::string tag;

public:
    Color32 tColor;
    TextureRef aiChar;
    TextureRef houseColor;
    TextureRef selectdG;

private:
    float vistDis = 45.0f;
    float visAngle = 360.0f; // kept with the state; sight has no angle
    float attackDis = 0.5f;

public:
    virtual void Enter();
    virtual void Update();
    virtual void Exit();

    // One step of the enter / update / exit cycle: Enter on the first call, then Update, then
    // Exit once either has set the stage to EXIT. Returns the successor when this state has
    // exited (the controller then drops this one), and nothing while this state stays.
    [[nodiscard]] std::unique_ptr<States> Process();

    // Whether the current target stands nearer than the sight range (strictly); false without a
    // first target. Written to the controller's `canSeeEnemy`.
    bool CanSeePlayer();
    // Whether the first target stands nearer than the attack range (strictly).
    bool CanAttackPlayer();
    // Whether the current target's crowd is at least as large as our own.
    bool PlayerCrowdCount();

    EVENT currentStage() const { return stage; }
    const States* successor() const { return nextState.get(); }

protected:
    // Creates the successor with this state's nine values and leaves at the end of this step.
    // A later decision in the same step replaces an earlier one.
    template <class Next>
    void handOver() {
        nextState =
            std::make_unique<Next>(npc, anim, player, agent, tColor, tag, aiChar, houseColor, selectdG);
        stage = EVENT::EXIT;
    }

    GameObject* leader() const { return npc.get(); }
    Ai* controller() const;
    Transform* target() const;   // the controller's current target
    bool targetIsPlayer() const; // the current target is the player's leader
    int targetCrowd() const;     // the current target's crowd; 0 without one
    int ownCrowd() const;
    Log& log() const;
    Random& random() const;
    float deltaTime() const;
    // The leader's position; the origin while the leader is gone.
    Vec3 here() const;
};

} // namespace throng
