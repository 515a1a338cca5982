#pragma once
// A small arena for crowd tests: a spawner named "SpawnManger" holding a member template that
// carries what every crowd member carries (Follower, Follow-steered agent, locomotion, animator,
// trigger sphere, a body child with a skinned mesh renderer, a switched-off effect child).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "crowd/follower.h"
#include "crowd/member_template.h"
#include "platform/anim/animator.h"
#include "platform/anim/locomotion.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render_model/renderers.h"
#include "rules/teams.h"
#include "world/spawn_manger.h"

namespace throng::test {

// Values the member template is built with; tests change them before spawning.
struct MemberSettings {
    float triggerRadius = 1.0f; // two members touch when closer than twice this
    float agentRadius = 0.5f;
    float convertTime = 1.0f;
    float distance = 100.0f; // start value of Follower::distance: protected until adopted
};

// The game's own member template, built with the fixture's settings as they are at spawn time.
inline Template memberTemplate(const MemberSettings* settings) {
    return Template{"Member", [settings](Scene& scene) -> GameObject& {
                        MemberData data;
                        data.triggerRadius = settings->triggerRadius;
                        data.agentRadius = settings->agentRadius;
                        data.convertTime = settings->convertTime;
                        data.distance = settings->distance;
                        return throng::memberTemplate(data).build(scene);
                    }};
}

struct CrowdFixture : ::testing::Test {
    static constexpr float kFrame = 1.0f / 60.0f;

    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    MemberSettings settings;
    GameObject* spawnerObject = nullptr;
    SpawnManger* spawner = nullptr;

    CrowdFixture() {
        spawnerObject = &scene.createObject(kSpawnManger);
        spawner = &spawnerObject->addComponent<SpawnManger>();
        spawner->enemyPrefab = memberTemplate(&settings);
        PhysicsWorld::of(scene);
    }

    void run(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene.tick(kFrame);
    }
    void runSeconds(float seconds) { run(static_cast<int>(seconds * 60.0f + 0.5f)); }

    // An empty marker object (a slot, a spawn point, a leader stand-in).
    GameObject& marker(const std::string& name, const Vec3& at) {
        GameObject& go = scene.createObject(name);
        go.transform().setPosition(at);
        scene.birth();
        return go;
    }

    // The root of the newest member in the scene.
    GameObject& newestMember() {
        const auto& objects = scene.objects();
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if ((*it)->getComponent<Follower>()) return **it;
        throw std::logic_error("no member spawned");
    }

    // One member through the spawner, as the game makes them.
    GameObject& spawn(const Vec3& at, std::optional<std::string> tag, TextureRef texture = nullptr) {
        GameObject& pos = marker("SpawnPoint", at);
        spawner->SpawnAi(&pos, std::move(texture), std::move(tag));
        return newestMember();
    }

    // Moves a member the way a teleport would: through its agent, so steering agrees.
    static void place(GameObject& member, const Vec3& at) {
        if (auto* agent = member.getComponent<NavMeshAgent>())
            agent->warp(at);
        else
            member.transform().setPosition(at);
    }
    static Follower& follower(GameObject& member) { return *member.getComponent<Follower>(); }
};

} // namespace throng::test
