/*
 * Builds a leader wired to the slots, labels, panels and clock its PlayerBehaviour points at,
 * inside the scene that CrowdFixture provides. Construction only resets two class-wide counters;
 * the objects appear when a test calls build, which wires the component first and then runs the
 * scene's birth step. After that a test advances frames with the base class and reads outcomes
 * through the kept pointers, stored and playerCount. Those pointers are null until build has run.
 */
#pragma once
// The player's leader with its crowd component, formation slots, match clock and upgrade panel,
// on top of the crowd arena.
#include <vector>

#include "match/counter.h"
#include "match/game_manager.h"
#include "player/player_behaviour.h"
#include "support/crowd_fixture.h"

namespace throng::test {

struct PlayerFixture : CrowdFixture {
    GameObject* leader = nullptr;
    PlayerBehaviour* pb = nullptr;
    Counter* clock = nullptr;
    std::vector<GameObject*> slots;
    Text* coins = nullptr;
    Text* price1 = nullptr;
    Text* price2 = nullptr;
    Text* crowdText = nullptr;
    Text* houseText = nullptr;
    GameObject* noCoin = nullptr;
    GameObject* coinUi = nullptr;
    GameObject* coinUi2 = nullptr;
    GameObject* noCoin2 = nullptr;
    GameObject* dummy = nullptr;
    Animator* pAnim = nullptr;
    TextureRef blue = makeTexture("BlueChar", {0, 0, 1, 1});

    PlayerFixture() {
        // Class-wide working copies outlive scenes; every test starts from nothing.
        GameManager::score = 0;
        GameManager::cAmount = 0;
    }

    // Rows of ten, centred on the leader's x and 1.5 apart. Slot 0 sits at (-6.75, 0, -2), slot 9
    // at (6.75, 0, -2), and slot 10 starts the next row at (-6.75, 0, -3.5).
    static Vec3 slotOffset(int i) { return {((i % 10) - 4.5f) * 1.5f, 0.0f, -2.0f - (i / 10) * 1.5f}; }

    Text& label(const char* name) { return scene.createObject(name).addComponent<Text>(); }
    GameObject& panel(const char* name, bool shown) {
        GameObject& go = scene.createObject(name);
        go.setActive(shown);
        return go;
    }

    // Builds the leader; its creation step runs here. `configure` runs before that.
    template <class F>
    void build(int slotCount, F configure) {
        leader = &scene.createObject(kOurPlayer);
        leader->setTag(kPTeamMaster);
        pb = &leader->addComponent<PlayerBehaviour>();
        for (int i = 0; i < slotCount; ++i) {
            // Slots are children of the leader, so their local offsets move with it.
            GameObject& slot = scene.createObject("Slot" + std::to_string(i), &leader->transform());
            slot.transform().setLocalPosition(slotOffset(i));
            slots.push_back(&slot);
            // Same order as `slots`, so one index names the same slot in both lists.
            pb->followerTarget.push_back(&slot);
        }
        GameObject& clockObject = scene.createObject("MatchClock");
        clock = &clockObject.addComponent<Counter>();
        clock->_myTime = 50;
        pb->finsher = clock;
        pb->myTexture = blue;
        pb->cointext = coins = &label("CoinText");
        pb->upgradText = price1 = &label("UpgradeText");
        pb->upgrad2Text = price2 = &label("Upgrade2Text");
        pb->CrowdText = crowdText = &label("CrowdText");
        pb->HouseLevelTxt = houseText = &label("HouseLevelTxt");
        pb->noCoin = noCoin = &panel("NoCoin", false);
        pb->upgradeCoinUi = coinUi = &panel("UpgradeCoinUi", true);
        pb->upgrade2CoinUi = coinUi2 = &panel("Upgrade2CoinUi", true);
        pb->noCoin2 = noCoin2 = &panel("NoCoin2", false);
        dummy = &scene.createObject("Dummy", &leader->transform());
        pb->dummy = dummy;
        pb->pAnim = pAnim = &dummy->addComponent<Animator>();
        pb->PlayerTeamLayer = 8;
        // Runs after all the wiring, so a test can replace any field set above and birth still
        // sees the change.
        configure(*pb);
        scene.birth();
    }
    void build(int slotCount) {
        build(slotCount, [](PlayerBehaviour&) {});
    }

    int stored(const char* key) const { return ctx->store.getInt(key); }
    // Counts by tag; build tags the leader kPTeamMaster, which keeps it out of this number.
    std::size_t playerCount() const { return scene.countWithTag(kPlayerTeam); }
};

} // namespace throng::test
