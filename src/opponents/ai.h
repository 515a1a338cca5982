#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crowd/crowd_roster.h"
#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"
#include "platform/nav/nav_agent.h"
#include "platform/render_model/texture.h"
#include "platform/ui/ui.h"

namespace throng {

class States;
class InGameScoreList;

// An opponent leader's controller. On its first frame it spawns the starting crowd and creates
// the first state; every frame it runs one step of the state machine, recounts its crowd by
// team tag, eliminates the team below three members and steers each member to its slot; every
// 0.05 s it re-chooses its target, the nearest other active leader. When the leader goes out of
// play it shows the kill message once and hides its markers.
// A rival's running speeds when its level names none, and the speed a chase or a flight starts
// at beside them.
inline constexpr float kRivalLeaderSpeed = 38.0f;
inline constexpr float kRivalMemberSpeed = 35.0f;
inline constexpr float kRivalChaseSpeed = 28.0f;

class Ai : public Component {
public:
    enum class CurrentState { Idle = 0, Patrol = 1, Pursure = 2, RunAway = 3, Attack = 4, Capturing = 5 };

    Ai();
    ~Ai() override;

    bool ISAddToCrowd = false;
    std::vector<Ref<GameObject>> enemies; // the other leaders, candidate targets
    Color32 myColor;                      // the team colour

private:
    Ref<NavMeshAgent> agent;
    Ref<Animator> anim;

public:
    Ref<Transform> player; // the current target

private:
    std::unique_ptr<States> currentState;

public:
    std::string teamTag;
    int TeamLayer = 0;
    Ref<GameObject> ui;
    Ref<Text> killMessage;
    bool followerAI = false;
    bool startGame = false;
    int crowd = 0;

private:
    int stop = 0;

public:
    Ref<GameObject> myDesination;
    Ref<GameObject> indicator;
    Ref<GameObject> crown;
    CurrentState myState = CurrentState::Idle;
    bool canSeeEnemy = false;
    TextureRef myTexture;
    TextureRef houseTexture;
    TextureRef SelectdGround;
    TextureRef multiS1, multiS2, multiS3;
    Ref<InGameScoreList> forHiScore;
    int topSore = 0;
    float clockt = 0.0f;
    std::vector<GameObject*> totalCrowd;
    std::vector<Ref<GameObject>> followerTarget; // formation slots
    // Scene configuration: the running speeds the crowd step gives the leader and its members.
    float leaderSpeed = kRivalLeaderSpeed;
    float memberSpeed = kRivalMemberSpeed;

    // The speed a chase or a flight starts at: 28 beside the leader's 38, in that ratio for any
    // other leader speed.
    float chaseSpeed() const { return leaderSpeed * kRivalChaseSpeed / kRivalLeaderSpeed; }

    void start() override;
    void update() override;
    void onDisable() override;

    // The nearest active candidate other than ourselves becomes the target; none keeps the old.
    void RefreshEnemiesList();
    // The pursuit clock: 25 per second of game time.
    void Clock();

    // The state the machine runs now; empty before the first frame.
    States* state() const { return currentState.get(); }
    // Replaces the current state (the first frame's Idle, or a test's own state).
    void beginState(std::unique_ptr<States> next);
    // A new state of kind S made with this controller's values, as the first state is made.
    template <class S>
    std::unique_ptr<S> newState() const {
        return std::make_unique<S>(Ref<GameObject>(&gameObject()), anim, player, agent, myColor, teamTag,
                                   myTexture, houseTexture, SelectdGround);
    }

private:
    Sequence refresh();
    void crowdStep();

    const IndexEntry* teamEntry_ = nullptr; // the scene's entry for teamTag, once it has one
    CrowdRoster roster_;                    // the members' components, looked up once
    SlotOffsets slotOffsets_; // the slots' turned offsets, kept while the leader keeps its rotation
    std::vector<std::uint8_t> retexture_; // members whose look gets the team texture after the walk
};

} // namespace throng
