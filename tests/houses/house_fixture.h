#pragma once
// A checkpoint house as the level builds it, the player's leader counting its crowd, and the red
// leader, on top of the crowd arena. Houses step once per tick of 0.02 s (one physics step).
#include <gtest/gtest.h>

#include <string>

#include "houses/enemy_capture.h"
#include "houses/house_builder.h"
#include "houses/player_capture.h"
#include "hud/radial_bar.h"
#include "player/player_behaviour.h"
#include "support/crowd_fixture.h"

namespace throng::test {

struct HouseFixture : CrowdFixture {
    static constexpr float kStep = 0.02f;

    GameObject* leader = nullptr;
    PlayerBehaviour* crowd = nullptr;
    GameObject* red = nullptr; // "Ai_RED"
    HouseKit kit;
    GameObject* house = nullptr;
    PlayerCapture* pc = nullptr;
    EnemyCapture* ec = nullptr;
    RadialBar* bar = nullptr;
    TextureRef redBody = makeTexture("RedBody", {1, 0, 0, 1});

    HouseFixture() {
        leader = &scene.createObject(kOurPlayer);
        leader->setTag(kPTeamMaster);
        leader->transform().setPosition({0, 0, -40});
        crowd = &leader->addComponent<PlayerBehaviour>();
        crowd->followerAI = false; // count only
        crowd->myTexture = makeTexture("PlayerBody", kPlayerColor);
        crowd->blueHouse = makeTexture("BlueHouse", kPlayerColor);
        crowd->blueSelection = makeTexture("BlueSelection", kPlayerColor);
        crowd->multiS1 = makeTexture("BlueS1", kPlayerColor);
        crowd->multiS2 = makeTexture("BlueS2", kPlayerColor);
        crowd->multiS3 = makeTexture("BlueS3", kPlayerColor);
        red = &scene.createObject(kAiRed);
        kit = houseKit(HouseListData{}, {}, *crowd, spawner->enemyPrefab);
    }

    // A checkpoint house at the origin showing the model of `type`; its first frame has run.
    void makeHouse(HouseType type, float captureRadius = 5.0f) {
        CheckpointHouseData data;
        data.captureRadius = captureRadius;
        house = &buildCheckpointHouse(scene, data, kit, "CheckPoint0");
        pc = house->getComponent<PlayerCapture>();
        ec = house->getComponent<EnemyCapture>();
        bar = pc->bar.get();
        scene.birth();
        step();
        setType(type);
    }

    // Shows exactly the model of `type`, as if the first frame had drawn it.
    void setType(HouseType type) {
        pc->houseSingle->setActive(type == HouseType::OneStorey);
        pc->houseDoubble->setActive(type == HouseType::TwoStoreys);
        pc->houseTripple->setActive(type == HouseType::ThreeStoreys);
        const int selection = type == HouseType::TwoStoreys ? 1 : type == HouseType::ThreeStoreys ? 2 : 0;
        pc->houseSelection = ec->houseSelection = selection;
        ec->SelectHouse();
    }

    void step(int n = 1) {
        for (int i = 0; i < n; ++i) scene.tick(kStep);
    }
    void stepSeconds(float seconds) { step(static_cast<int>(seconds / kStep + 0.5f)); }

    // A player member that has reached its leader once (eligible), standing at `at`.
    GameObject& eligibleMember(const Vec3& at) {
        GameObject& m = spawn(at, std::string(kPlayerTeam));
        follower(m).involnerable = false;
        return m;
    }

    // Steps until `done`, counting the steps; -1 when it never happens within `limit`.
    template <class Done>
    int stepsUntil(Done&& done, int limit = 2000) {
        for (int n = 1; n <= limit; ++n) {
            step();
            if (done()) return n;
        }
        return -1;
    }

    // Members with this tag standing within 0.5 of a spot.
    int membersAt(const char* tag, const Vec3& at) {
        int n = 0;
        for (GameObject* m : scene.findWithTag(tag))
            if (distance(m->transform().position(), at) < 0.5f) ++n;
        return n;
    }
    Vec3 spawnSpot() const { return pc->spawnPoint->transform().position(); }
};

} // namespace throng::test
