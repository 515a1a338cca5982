#pragma once
// Leaders for the HUD tests: the five opponents and two further leaders with their controllers'
// HUD fields set directly, and the player's leader with its crowd component. Their own
// behaviour is switched off, so the counts a test writes are the counts the HUD reads.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "opponents/ai.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "player/player_behaviour.h"
#include "rules/teams.h"

namespace throng::test {

struct HudFixture : ::testing::Test {
    static constexpr float kFrame = 1.0f / 60.0f;
    // Slots 0..6: red, yellow, green, black, pink, then two further leaders.
    static constexpr std::array<const char*, 7> kLeaderNames{kAiRed,  kAiYellow,   kAiGreen,   kAiBlack,
                                                             kAiPink, "Ai_Extra5", "Ai_Extra6"};

    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    std::array<Ai*, 7> ai{};
    PlayerBehaviour* player = nullptr;

    GameObject& crownOf(GameObject& leader) {
        GameObject& crown = scene.createObject("Crown", &leader.transform());
        crown.transform().setLocalPosition({0, 2.6f, 0});
        return crown;
    }

    void makeLeaders() {
        for (std::size_t i = 0; i < kLeaderNames.size(); ++i) {
            GameObject& leader = scene.createObject(kLeaderNames[i]);
            Ai& a = leader.addComponent<Ai>();
            a.setEnabled(false);
            a.crown = &crownOf(leader);
            ai[i] = &a;
        }
        GameObject& leader = scene.createObject(kOurPlayer);
        leader.setTag(kPTeamMaster);
        player = &leader.addComponent<PlayerBehaviour>();
        player->setEnabled(false);
        player->crown = &crownOf(leader);
    }

    // Crowds by slot 0..7 (7 the player).
    void setCrowds(const std::array<int, 8>& crowds) {
        for (std::size_t i = 0; i < ai.size(); ++i) ai[i]->crowd = crowds[i];
        player->crowd = crowds[7];
    }
    GameObject& leader(std::size_t slot) { return slot == 7 ? player->gameObject() : ai[slot]->gameObject(); }
    bool crownShown(std::size_t slot) {
        GameObject* crown = slot == 7 ? player->crown.get() : ai[slot]->crown.get();
        return crown->activeSelf();
    }

    void run(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene.tick(kFrame);
    }
    void runSeconds(double seconds) { run(static_cast<int>(seconds * 60.0 + 0.5)); }
};

} // namespace throng::test
