#include <gtest/gtest.h>

#include <string>

#include "hud/high_score_table.h"
#include "hud/hud_builder.h"
#include "hud/in_game_score_list.h"
#include "hud/off_screen_indicator.h"
#include "hud/scene_widgets.h"
#include "hud/timed_widgets.h"
#include "hud_fixture.h"
#include "match/ui_manager.h"
#include "platform/ui/camera.h"
#include "platform/ui/copyable.h"

using namespace throng;

namespace {

// The level's side of the HUD: a canvas with the leaderboard and the hidden points table,
// the leaders as the fixture makes them (crowns already given) with the red leader's kill
// message left to the HUD.
struct HudBuild : test::HudFixture {
    GameObject* canvas = nullptr;
    GameObject* board = nullptr;
    GameObject* points = nullptr;
    BuiltHud hud;

    void SetUp() override {
        makeLeaders();
        ai[0]->myColor = {255, 0, 0, 128};
        ai[1]->myColor = {255, 230, 0, 255};
        canvas = &scene.createObject("HudCanvas");
        board = &scene.createObject("Leaderboard", &canvas->transform());
        points = &scene.createObject("PointsTable", &canvas->transform());
        points->setActive(false);
        HudSite site{&canvas->transform(), board, points, &player->gameObject(), {}};
        for (Ai* a : ai) site.opponents.push_back(a);
        hud = buildHud(scene, site);
        scene.birth();
    }
    static Transform* child(GameObject& go, const char* name) { return go.transform().find(name); }
};

} // namespace

TEST_F(HudBuild, LeaderboardSlotsFollowTheLeadersNames) {
    ASSERT_NE(hud.leaderboard, nullptr);
    const InGameScoreList& list = *hud.leaderboard;
    ASSERT_EQ(list.competitors.size(), 8u);
    for (std::size_t slot = 0; slot < 5; ++slot)
        EXPECT_EQ(list.competitors[slot].get(), &leader(slot)) << slot;
    // The arena has no further leaders for slots 5 and 6; the two extras have no slot of their own.
    EXPECT_FALSE(list.competitors[5]);
    EXPECT_FALSE(list.competitors[6]);
    EXPECT_EQ(list.competitors[7].get(), &player->gameObject());
    EXPECT_EQ(list.scores.size(), 8u);
    EXPECT_EQ(list.inGameS.size(), 4u);
    EXPECT_EQ(list.playerUi.get(), &child(*board, "PlayerRow")->gameObject());
    // Every listed leader has a count label on its name plate.
    for (std::size_t slot : {0u, 1u, 2u, 3u, 4u, 7u}) {
        const Text* label = list.inGameUi[slot].get();
        ASSERT_NE(label, nullptr) << slot;
        EXPECT_EQ(label->transform().parent(), child(leader(slot), "NamePlate")) << slot;
    }
}

TEST_F(HudBuild, OpponentsGetTheirMarkersMessagesAndPlatesButKeepWhatTheyHad) {
    for (std::size_t slot = 0; slot < 5; ++slot) {
        Ai& a = *ai[slot];
        EXPECT_EQ(a.forHiScore.get(), hud.leaderboard) << slot;
        EXPECT_EQ(a.crown->name(), "Crown");
        ASSERT_TRUE(a.indicator) << slot;
        EXPECT_NE(a.indicator->getComponent<Target>(), nullptr);
        ASSERT_TRUE(a.killMessage) << slot;
        EXPECT_FALSE(a.killMessage->gameObject().activeSelf());
        EXPECT_NE(a.killMessage->gameObject().getComponent<killMessageOnOff>(), nullptr);
        EXPECT_EQ(a.ui.get(), &child(leader(slot), "NamePlate")->gameObject());
    }
    // The fixture's crowns were kept, not replaced.
    EXPECT_EQ(ai[0]->crown->transform().parent(), &leader(0).transform());
    EXPECT_EQ(leader(0).transform().children().size(), 3u); // its crown, the plate and the marker
    // Pointers are tinted in the team colour at full strength.
    EXPECT_EQ(ai[0]->indicator->getComponent<Target>()->targetColor, (Color{1, 0, 0, 1}));
    EXPECT_EQ(ai[1]->indicator->getComponent<Target>()->targetColor, (Color{1, 230 / 255.0f, 0, 1}));
}

TEST_F(HudBuild, NamePlatesShowTheDisplayNameInItsColour) {
    run(1);
    struct Case {
        std::size_t slot;
        const char* name;
    };
    for (const Case& c : {Case{0, "Ormun"}, Case{1, "Hollin"}, Case{4, "Pirel"}, Case{7, "Player"}}) {
        GameObject& plate = child(leader(c.slot), "NamePlate")->gameObject();
        EXPECT_EQ(child(plate, "Name")->gameObject().getComponent<Text>()->text, c.name);
        EXPECT_EQ(plate.getComponent<Image>()->color, *nameLabelColor(c.name)) << c.name;
        EXPECT_EQ(plate.getComponent<MatchPosition>()->player, c.slot == 7);
    }
}

TEST_F(HudBuild, ResultsPanelCarriesTheContainerTemplateAndButtons) {
    ASSERT_NE(hud.results, nullptr);
    Transform* container = child(*points, "Container");
    ASSERT_NE(container, nullptr);
    Transform* row = container->find("Template");
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->gameObject().getComponent<Copyable>(), nullptr);
    for (const char* name : {"PosHolder", "CrowdCount", "Coin_Text", "NameHolder"})
        EXPECT_NE(row->find(name)->gameObject().getComponent<Text>(), nullptr) << name;
    EXPECT_EQ(hud.results->getButton.get(), &hud.collect->gameObject());
    EXPECT_FALSE(hud.results->coinAnim->activeSelf());

    player->crowd = 0;
    scene.createObject("Member").setTag(kPlayerTeam);
    scene.createObject("Member").setTag(kPlayerTeam);
    scene.birth();
    points->setActive(true);
    EXPECT_EQ(hud.results->rows().size(), 8u);
    EXPECT_TRUE(hud.collect->click());
    EXPECT_FALSE(hud.collect->click()); // hidden once pressed: no second award
    EXPECT_EQ(readStored(ctx->store, kPlayerScore), 1);
}

TEST_F(HudBuild, PointersRideWithTheLeaderboardAndTheCameraWithThePlayer) {
    ASSERT_NE(hud.indicators, nullptr);
    EXPECT_EQ(hud.indicators->transform().parent(), &board->transform());
    EXPECT_EQ(hud.indicators->mainCamera.get(), hud.camera);
    EXPECT_EQ(hud.camera->transform().parent(), &player->gameObject().transform());
    EXPECT_EQ(player->followCam.get(), &hud.camera->gameObject());
    // The camera looks down at the leader: it is at the screen's centre.
    const Vec3 centre = hud.camera->worldToScreenPoint(player->transform().position());
    EXPECT_NEAR(centre.x, hud.camera->pixelWidth / 2.0f, 1e-2);
    EXPECT_NEAR(centre.y, hud.camera->pixelHeight / 2.0f, 1e-2);
    EXPECT_GT(centre.z, 0.0f);
    run(1);
    EXPECT_EQ(hud.indicators->targets().size(), 5u);
    // The UI manager only shows coins: the crowns are the leaderboard's.
    EXPECT_TRUE(hud.uiManager->competitors.empty());
}

TEST_F(HudBuild, RestartButtonsLoadTheLevelAgain) {
    int loads = 0;
    scene.setLevel(0, [&](Scene&) { ++loads; });
    run(1);
    EXPECT_TRUE(hud.leaderboardRestart->click());
    run(1);
    EXPECT_EQ(loads, 1);
}

TEST(HudBuildSite, AnIncompleteSiteBuildsNothing) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    const BuiltHud hud = buildHud(scene, HudSite{});
    EXPECT_EQ(hud.leaderboard, nullptr);
    EXPECT_EQ(scene.objectCount(), 0u);
}
