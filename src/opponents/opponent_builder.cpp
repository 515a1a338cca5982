/*
 * Assembles rival leaders from level settings and gives them their targets. buildOpponent makes
 * one complete leader per call; linkOpponents runs once all rivals exist, since it stores
 * references to their objects.
 */
#include "opponents/opponent_builder.h"

#include "crowd/member_template.h"
#include "opponents/ai.h"
#include "platform/anim/animator.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_agent.h"
#include "platform/ui/ui.h"

namespace throng {

namespace {
constexpr float kLeaderRadius = 0.5f;
constexpr float kLeaderAcceleration = 120.0f; // up to its running speed within a third of a second
constexpr float kLeaderStop = 0.5f;
} // namespace

Ai& buildOpponent(Scene& scene, const OpponentSetup& setup) {
    GameObject& leader = scene.createObject(setup.name);
    // The leader counts towards the three that Ai::crowdStep requires: with two members the team
    // stays in play, with one it is eliminated.
    leader.setTag(setup.tag);
    leader.transform().setPosition(setup.position);

    auto& agent = leader.addComponent<NavMeshAgent>();
    agent.steering = NavSteering::Planned;
    agent.radius = kLeaderRadius;
    agent.acceleration = kLeaderAcceleration;
    agent.stoppingDistance = kLeaderStop;
    agent.updateRotation = false; // the formation keeps its world orientation
    leader.addComponent<Animator>();

    Ai& ai = leader.addComponent<Ai>();
    ai.teamTag = setup.tag;
    ai.myColor = setup.color;
    ai.TeamLayer = setup.layer;
    ai.leaderSpeed = setup.leaderSpeed;
    ai.memberSpeed = setup.memberSpeed;
    const Color tint = setup.color.toColor();
    // Ai::crowdStep compares members' textures with this one by pointer, so an equal tint in
    // another texture does not match.
    ai.myTexture = makeTexture(setup.tag + "Body", tint);
    ai.houseTexture = makeTexture(setup.tag + "House", tint);
    ai.SelectdGround = makeTexture(setup.tag + "Ground", tint);
    ai.multiS1 = makeTexture(setup.tag + "Multi1", tint);
    ai.multiS2 = makeTexture(setup.tag + "Multi2", tint);
    ai.multiS3 = makeTexture(setup.tag + "Multi3", tint);
    for (GameObject* slot : makeFormationSlots(scene, leader, setup.slots, setup.slotSpacing))
        ai.followerTarget.push_back(slot);
    return ai;
}

void linkOpponents(std::span<Ai* const> rivals, GameObject* player) {
    // The list must hold no null entries.
    for (Ai* rival : rivals) {
        rival->enemies.clear();
        // The player goes in first, so it wins a tie in Ai::RefreshEnemiesList, where a later
        // candidate must be strictly nearer.
        if (player) rival->enemies.emplace_back(player);
        for (Ai* other : rivals)
            if (other != rival) rival->enemies.emplace_back(&other->gameObject());
    }
}

} // namespace throng
