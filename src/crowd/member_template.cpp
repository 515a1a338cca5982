/*
 * Assembles the object tree of a crowd member and lays out the slots the members of a crowd walk
 * to. The template's callback builds a root with its components and two child objects, then links
 * those pieces into the Follower, which reaches them only through these references. Slots are bare
 * children of the leader, so they move and turn with it without any per-frame work here.
 */
#include "crowd/member_template.h"

#include <cmath>
#include <numbers>
#include <string>

#include "crowd/follower.h"
#include "platform/anim/animator.h"
#include "platform/anim/locomotion.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/render_model/renderers.h"
#include "platform/render_model/visual_effect.h"

namespace throng {

Template memberTemplate(const MemberData& member) {
    // The data is captured by value: the callback can run long after the caller's reference has
    // gone.
    return Template{"Member", [member](Scene& scene) -> GameObject& {
                        GameObject& root = scene.createObject("Member");
                        auto& follower = root.addComponent<Follower>();
                        auto& agent = root.addComponent<NavMeshAgent>();
                        agent.steering = NavSteering::Follow;
                        agent.speed = member.speed;
                        agent.acceleration = member.speed * 4.0f; // up to speed in a quarter second
                        agent.radius = member.agentRadius;
                        agent.stoppingDistance = member.stoppingDistance;
                        auto& locomotion = root.addComponent<CharacterLocomotion>();
                        locomotion.maxSpeed = member.speed;
                        root.addComponent<Animator>();
                        auto& contact = root.addComponent<SphereCollider>();
                        contact.isTrigger = true;
                        contact.radius = member.triggerRadius;
                        // Every member's sphere is raised alike, so on level ground the default
                        // radius still means contact below 1.1 units between centres.
                        contact.center = Vec3(0, 1, 0);

                        GameObject& body = scene.createObject("Body", &root.transform());
                        auto& skin = body.addComponent<SkinnedMeshRenderer>();
                        GameObject& effect = scene.createObject("ConvertEffect", &root.transform());
                        effect.addComponent<VisualEffect>(VisualEffect::Kind::Burst);
                        effect.setActive(false);

                        // target and master stay empty here; the spawner and the leader fill them
                        // in later.
                        follower.myColor = &skin;
                        follower.agent = &agent;
                        follower.charater = &locomotion;
                        follower.particle = &effect;
                        follower.convertTime = member.convertTime;
                        follower.distance = member.distance;
                        return root;
                    }};
}

std::vector<GameObject*> makeFormationSlots(Scene& scene, GameObject& leader, int count, float spacing) {
    std::vector<GameObject*> slots;
    // count must not be negative, since the cast would turn it into a huge size; zero gives an
    // empty list.
    slots.reserve(static_cast<std::size_t>(count));
    // The golden angle, about 2.4 radians: successive slots turned by it never line up in spokes.
    const float golden = std::numbers::pi_v<float> * (3.0f - std::sqrt(5.0f));
    // Area per slot ~ spacing^2: radius grows with the square root of the index. The first
    // ring starts a little out so that members never stand on the leader.
    const float scale = spacing * 0.56f;
    for (int i = 0; i < count; ++i) {
        // With spacing 1, slot 0 lies 0.97 from the leader, slot 1 at 1.12 and slot 97 at 5.6.
        const float r = scale * std::sqrt(static_cast<float>(i) + 3.0f);
        const float a = golden * static_cast<float>(i);
        GameObject& slot = scene.createObject("Slot" + std::to_string(i), &leader.transform());
        slot.transform().setLocalPosition(Vec3(r * std::cos(a), 0.0f, r * std::sin(a)));
        slots.push_back(&slot);
    }
    return slots;
}

} // namespace throng
