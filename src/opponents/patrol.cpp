/*
 * Sends a rival leader to a house and decides on the way whether to flee, fight or capture. Enter
 * draws `rdecision`, picks the house in order of preference and sets the agent's destination. Each
 * Update then measures the distance but looks for a target first, so capturing starts only while
 * none is in sight. With no house to walk to, Enter goes back to Idle.
 */
#include "opponents/patrol.h"

#include "houses/player_capture.h"
#include "opponents/ai.h"
#include "opponents/capture.h"
#include "opponents/idle.h"
#include "opponents/persue.h"
#include "opponents/run_away.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/render_model/renderers.h"
#include "world/game_environment.h"

namespace throng {

namespace {
constexpr int kRandomBelow = 30; // rdecision below this takes a random house
constexpr int kFightFrom = 90;   // rdecision from this pursues a smaller rival
constexpr float kCaptureRange = 22.0f;
} // namespace

void Patrol::Enter() {
    // One draw serves two choices. With no player's house to take, 12 picks a random house and
    // later ignores a smaller rival, while 95 picks by NewList and pursues that rival.
    rdecision = random().range(0, 100);
    log().write("player House capture decision");
    Scene& scene = npc->scene();
    currentCheckPoint = GameEnvironment::Instance(scene).NewListWithPlayer(tColor, leader());
    if (GameObject* house = currentCheckPoint.get()) {
        if (auto* capture = house->getComponent<PlayerCapture>()) capture->iAmTaking = true;
    } else {
        log().write("player House null");
        if (rdecision < kRandomBelow) {
            currentCheckPoint = GameEnvironment::Instance(scene).randomCheckPoint();
            log().write("random decision");
        } else {
            currentCheckPoint = GameEnvironment::Instance(scene).NewList(tColor, leader());
            log().write("smart decision");
        }
    }
    Ai* ai = controller();
    if (ai) ai->myState = Ai::CurrentState::Patrol;

    GameObject* house = currentCheckPoint.get();
    if (!house) {
        handOver<Idle>();
        return;
    }
    // The leader walks to the house's spawn point; the capture decision measures to the house.
    const auto* capture = house->getComponent<PlayerCapture>();
    GameObject* goal = capture && capture->spawnPoint ? capture->spawnPoint.get() : house;
    if (NavMeshAgent* a = agent.get()) a->setDestination(goal->transform().position());
    if (ai) ai->myDesination = goal;
    States::Enter();
}

void Patrol::Update() {
    GameObject* house = currentCheckPoint.get();
    // Without a house the distance is exactly 22, which fails the strict comparison at the end, so
    // no capture starts. The qualified name is needed because the member `distance` hides the
    // function.
    distance = house ? throng::distance(here(), house->transform().position()) : kCaptureRange;

    if (CanSeePlayer()) {
        if (PlayerCrowdCount()) {
            // Painting the house makes every later house choice take it for ours.
            if (house)
                if (auto* look = house->getComponent<MeshRenderer>())
                    look->material().color = tColor.toColor();
            handOver<RunAway>();
            return;
        }
        count = targetCrowd();
        if (targetIsPlayer()) {
            handOver<Persue>();
            return;
        }
        // Draws from 0 to 89 keep walking; returning here also puts off the capture while the
        // rival stays in sight.
        if (rdecision < kFightFrom) {
            log().write("Runawy Decion on fight");
            return;
        }
        handOver<Persue>();
        log().write(" Decion of fight");
        return;
    }
    if (distance < kCaptureRange) handOver<Capture>();
}

void Patrol::Exit() {
    States::Exit();
}

} // namespace throng
