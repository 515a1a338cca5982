/*
 * Steps the in-match display by one frame and checks what it shows: the crown on the largest
 * crowd, the crowd sizes as two-digit texts, and the stored coins. The largest crowd found is kept
 * in `test` from frame to frame, so a result can depend on earlier frames as well as on the
 * present crowds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/hud_fixture.h"
#include "match/game_manager.h"
#include "match/ui_manager.h"
#include "platform/store/store.h"

using namespace throng;

namespace {

// Competitors 0..6 are the fixture's opponents, 7 the player, as the scene lists them.
struct UiManagerScene : test::HudFixture {
    UiManager* ui = nullptr;
    std::vector<Text*> texts; // player, red, yellow, green, black, pink
    Text* coin = nullptr;

    void SetUp() override {
        makeLeaders();
        GameObject& go = scene.createObject("UiManager");
        ui = &go.addComponent<UiManager>();
        for (std::size_t slot = 0; slot < 8; ++slot) ui->competitors.emplace_back(&leader(slot));
        ui->scores.assign(8, 0);
        auto text = [&] {
            texts.push_back(&scene.createObject("Text").addComponent<Text>());
            return texts.back();
        };
        // The order of these calls fixes the order of shown(): the player, competitor 7, comes
        // first, and competitor 0 is at index 1.
        ui->inGtextplayer = text();
        ui->inGtextAiRed = text();
        ui->inGtextAiYellow = text();
        ui->inGtextAiGreen = text();
        ui->inGtextAiBlack = text();
        ui->inGtextAiPink = text();
        ui->coin = coin = &scene.createObject("Coin").addComponent<Text>();
        scene.birth();
    }
    std::vector<std::string> shown() const {
        std::vector<std::string> out;
        for (const Text* t : texts) out.push_back(t->text);
        return out;
    }
    void expectCrownOnlyOn(std::size_t slot) {
        for (std::size_t s = 0; s < 8; ++s) EXPECT_EQ(crownShown(s), s == slot) << "slot " << s;
    }
};

} // namespace

TEST_F(UiManagerScene, CrownGoesToTheLastOfTheLargestCrowdsAndTextsArePadded) {
    setCrowds({12, 30, 30, 4, 0, 0, 0, 9});
    run(1);
    EXPECT_EQ(ui->test, 30);
    // Slots 1 and 2 both have 30, and the later one wins.
    EXPECT_EQ(ui->crown, 2);
    expectCrownOnlyOn(2);
    EXPECT_EQ(shown(), (std::vector<std::string>{"09", "12", "30", "30", "04", "00"}));
}

TEST_F(UiManagerScene, AllCrowdsZeroFromTheStartCrownTheLastIndex) {
    run(1);
    EXPECT_EQ(ui->test, 0);
    // Every crowd matches a `test` of 0, so the last match, index 7, takes the crown.
    EXPECT_EQ(ui->crown, 7);
    expectCrownOnlyOn(7);
}

TEST_F(UiManagerScene, TheLargestCrowdSeenStaysTheTestUntilBeatenOrMatched) {
    setCrowds({10, 9, 0, 0, 0, 0, 0, 5});
    run(1);
    EXPECT_EQ(ui->crown, 0);
    EXPECT_EQ(shown()[1], "10");
    EXPECT_EQ(shown()[2], "09");
    // Every crowd falls to 0: no value beats 0, so `test` keeps 10 and no index matches it.
    setCrowds({0, 0, 0, 0, 0, 0, 0, 0});
    run(1);
    EXPECT_EQ(ui->test, 10);
    EXPECT_EQ(ui->crown, 0);
    expectCrownOnlyOn(0);
}

TEST_F(UiManagerScene, ShowsTheStoredCoinsAndKeepsTheMatchManagersCopyEqual) {
    writeStored(ctx->store, kPlayerScore, 42);
    // The score is static and may hold a value from another test; clearing it shows that the 42
    // comes from the store.
    GameManager::score = 0;
    run(1);
    EXPECT_EQ(coin->text, "42");
    EXPECT_EQ(GameManager::score, 42);
}

TEST_F(UiManagerScene, AShortScoreListIsGrownAndEmptyCompetitorsAreSkipped) {
    ui->scores.clear();
    // Competitor 3 is given a crowd of 4, but with its entry empty that crowd is not read and its
    // score stays 0.
    ui->competitors[3] = nullptr;
    setCrowds({1, 2, 3, 4, 5, 6, 7, 8});
    run(1);
    EXPECT_EQ(ui->scores, (std::vector<int>{1, 2, 3, 0, 5, 6, 7, 8}));
    EXPECT_EQ(ui->crown, 7);
}

TEST_F(UiManagerScene, WithoutCompetitorsItSwitchesNoCrownAndStillShowsCoins) {
    ui->competitors.clear();
    // Two crowns are lit by hand, because a switch to a single holder would leave at most one of
    // them.
    player->crown->setActive(true);
    ai[0]->crown->setActive(true);
    writeStored(ctx->store, kPlayerScore, 3);
    run(1);
    EXPECT_TRUE(crownShown(7));
    EXPECT_TRUE(crownShown(0));
    EXPECT_EQ(coin->text, "3");
}
