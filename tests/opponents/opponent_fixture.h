#pragma once
// Rival leaders on flat ground, as the level builds them, beside the player's leader with its
// crowd, with checkpoint houses as the level builds them. Tests set crowds to exact sizes and
// drive single states through Process themselves.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "houses/enemy_capture.h"
#include "houses/house_builder.h"
#include "houses/player_capture.h"
#include "hud/radial_bar.h"
#include "opponents/ai.h"
#include "opponents/opponent_builder.h"
#include "opponents/states.h"
#include "platform/core/random.h"
#include "platform/nav/nav_mesh.h"
#include "player/player_fixture.h"

namespace throng::test {

struct TeamRow {
    const char* name;
    const char* tag;
    Color32 color;
};
inline constexpr std::array<TeamRow, 5> kRivals{{
    {kAiRed, kRedTeam, {255, 0, 0, 255}},
    {kAiYellow, kYellowTeam, {255, 235, 4, 255}},
    {kAiGreen, kGreenTeam, {0, 255, 0, 255}},
    {kAiBlack, kBlackTeam, {0, 0, 0, 255}},
    {kAiPink, kPinkTeam, {255, 0, 178, 255}},
}};
enum Team { kRed = 0, kYellow, kGreen, kBlack, kPink };

struct OpponentFixture : PlayerFixture {
    HouseKit kit;

    OpponentFixture() {
        NavBuildInput ground;
        ground.groundMin = {-200, 0, -200};
        ground.groundMax = {200, 0, 200};
        ground.cellSize = 0.6f; // coarse: a big flat floor, baked once per test process
        NavMeshWorld::of(scene).build(ground);
        kit.member = spawner->enemyPrefab;
        kit.blueHouse = kit.blueSelection = kit.blueChar = blue;
        kit.multiS1 = kit.multiS2 = kit.multiS3 = blue;
        const TextureRef grey = makeTexture("Grey", {0.6f, 0.6f, 0.6f, 1.0f});
        kit.greyHouse = kit.greySelection = kit.greyMulti1 = kit.greyMulti2 = kit.greyMulti3 = grey;
    }

    // The player's leader at the origin with a crowd of seven on its first frame.
    void withPlayer() { build(40); }

    // A rival leader as the level builds it; its first frame spawns its starting crowd.
    Ai& rival(Team team, const Vec3& at) {
        const TeamRow& row = kRivals[team];
        OpponentSetup setup{row.name, row.tag, row.color, at};
        setup.slots = 60;
        setup.layer = 20 + team;
        Ai& ai = buildOpponent(scene, setup);
        giveMarkers(ai);
        scene.birth();
        return ai;
    }

    // The markers the HUD hangs on a rival in a level: a hidden crown, an indicator, a name
    // plate and a hidden kill message.
    void giveMarkers(Ai& ai) {
        auto child = [&](const std::string& name, Transform* parent, bool active) -> GameObject& {
            GameObject& go = scene.createObject(name, parent);
            go.setActive(active);
            return go;
        };
        ai.crown = &child("Crown", &ai.transform(), false);
        ai.indicator = &child("Indicator", &ai.transform(), true);
        ai.ui = &child("NamePlate", &ai.transform(), true);
        ai.killMessage = &child(ai.gameObject().name() + "KillMessage", nullptr, false).addComponent<Text>();
    }
    void link(std::vector<Ai*> rivals) { linkOpponents(rivals, leader); }

    // Makes the team's tag count exactly `crowd`: the leader (which carries its team's tag) and
    // crowd - 1 members standing at its first slots.
    void crowdOf(Ai& ai, int crowd) {
        const std::vector<GameObject*> tagged = scene.findWithTag(ai.teamTag);
        for (GameObject* go : tagged)
            if (go != &ai.gameObject()) go->setActive(false);
        for (int i = 0; i + 1 < crowd; ++i)
            spawner->SpawnAi(ai.followerTarget[static_cast<std::size_t>(i)].get(), ai.myTexture, ai.teamTag);
    }
    // The player's crowd made exactly `crowd` members, at its slots.
    void playerCrowdOf(int crowd) {
        const std::vector<GameObject*> tagged = scene.findWithTag(kPlayerTeam);
        for (GameObject* go : tagged) go->setActive(false);
        for (int i = 0; i < crowd; ++i)
            spawner->SpawnAi(slots[static_cast<std::size_t>(i)], blue, kPlayerTeam);
    }

    // A checkpoint house as the level builds it, with the given storey count once its first
    // frame has drawn one.
    GameObject& house(const Vec3& at, const std::string& name = "House") {
        CheckpointHouseData data;
        data.position = at;
        GameObject& h = buildCheckpointHouse(scene, data, kit, name);
        scene.birth();
        return h;
    }
    static void storeys(GameObject& h, int n) {
        PlayerCapture& p = *h.getComponent<PlayerCapture>();
        p.houseSingle->setActive(n == 1);
        p.houseDoubble->setActive(n == 2);
        p.houseTripple->setActive(n == 3);
    }
    static Color& colourOf(GameObject& h) { return h.getComponent<MeshRenderer>()->material().color; }
    static RadialBar& barOf(GameObject& h) { return *h.getComponent<EnemyCapture>()->bar; }

    // The controller's target, and the first target of the states made after this.
    static void aim(Ai& ai, GameObject& target) { ai.player = &target.transform(); }

    // Reseeds the game's random source so that its next draw from 0 to 99 is `value`.
    void nextPercentIs(int value) {
        for (std::uint64_t seed = 1;; ++seed) {
            Random probe(seed);
            if (probe.range(0, 100) == value) {
                ctx->random.reseed(seed);
                return;
            }
        }
    }

    // One step of a state the test holds, as the controller would run it.
    static std::unique_ptr<States> step(States& state) { return state.Process(); }
    static NavMeshAgent& agentOf(Ai& ai) { return *ai.gameObject().getComponent<NavMeshAgent>(); }
};

} // namespace throng::test
