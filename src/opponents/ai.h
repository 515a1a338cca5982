#pragma once
#include <memory>
#include <string>
#include <vector>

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

// An opponent leader's controller: its crowd, its target and its state machine.
class Ai : public Component {
public:
    enum class CurrentState { Idle = 0, Patrol = 1, Pursure = 2, RunAway = 3, Attack = 4, Capturing = 5 };

    Ai();
    ~Ai() override;

    bool ISAddToCrowd = false;
    std::vector<Ref<GameObject>> enemies; // the other leaders, candidate targets
    Color myColor;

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
};

} // namespace throng
