// What the player's per-frame crowd steering costs per member, apart from the agents' own motion.
#include <benchmark/benchmark.h>

#include <string>

#include "crowd/follower.h"
#include "platform/anim/animator.h"
#include "platform/anim/locomotion.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_agent.h"
#include "platform/render_model/renderers.h"
#include "player/player_behaviour.h"
#include "rules/teams.h"

using namespace throng;

namespace {

// Calls the leader's update directly and never ticks the scene, so the agents' navigation step,
// physics and rendering stay out of the timing. Members and slots are created in equal numbers, so
// there is a slot for each member.
void BM_PlayerCrowdSteering(benchmark::State& state) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    const int members = static_cast<int>(state.range(0));
    GameObject& leader = scene.createObject(kOurPlayer);
    auto& crowd = leader.addComponent<PlayerBehaviour>();
    crowd.myTexture = makeTexture("BlueChar");
    crowd.pAnim = &leader.addComponent<Animator>();
    for (int i = 0; i < members; ++i) {
        GameObject& slot = scene.createObject("Slot", &leader.transform());
        // Slots lie in rows of 40 one unit apart: slot 85 sits at local (5, 0, 2). They are
        // children of the leader, so moving the leader moves every slot in the world.
        slot.transform().setLocalPosition({static_cast<float>(i % 40), 0, static_cast<float>(i / 40)});
        crowd.followerTarget.push_back(&slot);

        GameObject& m = scene.createObject("Member");
        m.setTag(kPlayerTeam);
        auto& f = m.addComponent<Follower>();
        m.addComponent<NavMeshAgent>().steering = NavSteering::Follow;
        m.addComponent<CharacterLocomotion>();
        m.addComponent<Animator>();
        f.myColor = &scene.createObject("Body", &m.transform()).addComponent<SkinnedMeshRenderer>();
    }
    scene.birth();
    crowd.update(); // warms the lookup caches and the crowd list
    for (auto _ : state) {
        // The leader's small move below is timed together with this call.
        crowd.update();
        // The leader walks, so every destination changes every frame.
        leader.transform().setPosition(leader.transform().position() + Vec3(0.01f, 0, 0));
    }
    // Items are member updates, so the reported rate is members steered per second.
    state.SetItemsProcessed(state.iterations() * members);
}
BENCHMARK(BM_PlayerCrowdSteering)->Arg(200)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond);

} // namespace
