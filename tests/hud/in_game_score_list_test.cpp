/*
 * Feeds fixed crowd counts to the leaderboard and reads back its rows, count labels, ranking and
 * crowns. SetUp wires four rows, the eight leaders and their labels by slot; a test then calls
 * refresh, which writes the counts and calls AllScores directly, so no frame has to run. Leaders,
 * labels and scores share the slot order 0..7 with the player last. A crown left by one refresh is
 * the starting state of the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/in_game_score_list.h"
#include "hud_fixture.h"

using namespace throng;

namespace {

struct Leaderboard : test::HudFixture {
    InGameScoreList* list = nullptr;
    GameObject* board = nullptr;
    std::vector<Text*> labels; // count labels by slot; slots 5 and 6 carry none here

    void SetUp() override {
        // Must come first: leader(slot) below dereferences the ai and player pointers, which are
        // null until the leaders exist.
        makeLeaders();
        board = &scene.createObject("Leaderboard");
        list = &board->addComponent<InGameScoreList>();
        // Rows 0 to 2 hold the first three ranks; row 3 is the player's own row, and playerUi is
        // the object that gets shown or hidden.
        for (int i = 0; i < 4; ++i) {
            GameObject& row = scene.createObject("Row" + std::to_string(i), &board->transform());
            list->backGroundUi.emplace_back(&row.addComponent<Image>());
            list->inGamePos.emplace_back(&scene.createObject("Pos", &row.transform()).addComponent<Text>());
            list->inGameN.emplace_back(&scene.createObject("Name", &row.transform()).addComponent<Text>());
            list->inGameS.emplace_back(&scene.createObject("Score", &row.transform()).addComponent<Text>());
            if (i == 3) list->playerUi = &row;
        }
        for (std::size_t slot = 0; slot < 8; ++slot) {
            list->competitors.emplace_back(&leader(slot));
            Text* label = nullptr;
            if (slot != 5 && slot != 6)
                label = &scene.createObject("Count", &board->transform()).addComponent<Text>();
            // The null is stored for slots 5 and 6 too, since skipping it would move the player's
            // label from index 7 to 5.
            list->inGameUi.emplace_back(label);
            labels.push_back(label);
        }
        list->scores.assign(8, 0);
    }

    // Sets the crowds and runs one refresh, as the first frame does.
    void refresh(const std::array<int, 8>& crowds) {
        // The counts go in first because AllScores takes them from the controllers.
        setCrowds(crowds);
        list->AllScores();
    }
    std::string name(std::size_t row) const { return list->inGameN[row]->text; }
    std::string score(std::size_t row) const { return list->inGameS[row]->text; }
    std::string rank(std::size_t row) const { return list->inGamePos[row]->text; }
    Color tint(std::size_t row) const { return list->backGroundUi[row]->color; }
    bool playerRowShown() const { return list->playerUi->activeSelf(); }
    // Checks all eight leaders, so a crown left on a former holder fails as surely as a missing
    // one.
    void expectCrownOnlyOn(std::size_t slot) {
        for (std::size_t s = 0; s < 8; ++s) EXPECT_EQ(crownShown(s), s == slot) << "slot " << s;
    }
};

Color tintOf(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return Color32{r, g, b, a}.toColor();
}

} // namespace

TEST_F(Leaderboard, CountLabelsShowTwoDigitsAndPinkRanksByItsCrowd) {
    refresh({7, 10, 0, 12, 30, 4, 9, 7});
    EXPECT_EQ(labels[0]->text, "07");
    EXPECT_EQ(labels[1]->text, "10");
    EXPECT_EQ(labels[2]->text, "00");
    EXPECT_EQ(labels[3]->text, "12");
    EXPECT_EQ(labels[4]->text, "30");
    EXPECT_EQ(labels[7]->text, "07");
    // The counts of slots 5 and 6, 4 and 9, are kept in scores although the ranking does not use
    // them.
    EXPECT_EQ(list->scores, (std::vector<int>{7, 10, 0, 12, 30, 4, 9, 7}));
    // Row scores are plain decimals.
    EXPECT_EQ(name(0), kPirel);
    EXPECT_EQ(score(0), "30");
    EXPECT_EQ(name(1), kDremon);
    EXPECT_EQ(score(1), "12");
    EXPECT_EQ(score(2), "10");
    EXPECT_EQ(list->highestScore, 30);
    expectCrownOnlyOn(4);
}

// Pink counts like every other rival; the two teams never in play keep their fixed 1, so they
// show only when every real crowd is smaller.
TEST_F(Leaderboard, PinkAheadOfThePlayerTakesTheCrownAndAbsentTeamsTrailRealCrowds) {
    // Slots 5 and 6 are given 30 each, which would put them third and fourth if their crowds were
    // ranked.
    refresh({10, 9, 8, 7, 59, 30, 30, 40});
    EXPECT_EQ(name(0), kPirel);
    EXPECT_EQ(name(1), kPlayerName);
    EXPECT_EQ(list->highestScore, 59);
    expectCrownOnlyOn(4);
    std::vector<std::string> order;
    for (const HighScoreEntry& e : list->ranked()) order.push_back(e.name + " " + std::to_string(e.score));
    EXPECT_EQ(order, (std::vector<std::string>{"Pirel 59", "Player 40", "Ormun 10", "Hollin 9", "Kesto 8",
                                               "Dremon 7", "Torvel 1", "Selvia 1"}));
}

TEST_F(Leaderboard, PlayerLeadingAloneTakesTheTopRowAndTheCrown) {
    refresh({3, 4, 5, 6, 7, 8, 9, 20});
    EXPECT_EQ(rank(0), "1)");
    EXPECT_EQ(name(0), kPlayerName);
    EXPECT_EQ(score(0), "20");
    EXPECT_EQ(tint(0), tintOf(0, 126, 255, 106));
    EXPECT_EQ(list->highestScore, 20);
    expectCrownOnlyOn(7);
    EXPECT_FALSE(playerRowShown());
    // The hidden fourth row still gets the player's rank written, here the same 1 as in the top
    // row.
    EXPECT_EQ(rank(3), "1)");
}

TEST_F(Leaderboard, PlayerFifthGetsItsOwnRowWithItsRankAndTint) {
    // Four rivals are above 5 and the others score at most 1, so the player ranks fifth.
    refresh({10, 9, 8, 7, 0, 0, 0, 5});
    EXPECT_EQ(name(0), kOrmun);
    EXPECT_EQ(name(1), kHollin);
    EXPECT_EQ(name(2), kKesto);
    EXPECT_EQ(tint(0), tintOf(255, 0, 0, 137));
    EXPECT_EQ(tint(1), tintOf(184, 186, 0, 150));
    EXPECT_EQ(tint(2), tintOf(0, 255, 0, 100));
    EXPECT_TRUE(playerRowShown());
    EXPECT_EQ(name(3), kPlayerName);
    EXPECT_EQ(score(3), "5");
    EXPECT_EQ(tint(3), tintOf(0, 126, 255, 106));
    // The row is the fourth on the board but shows the true rank.
    EXPECT_EQ(rank(3), "5)");
    expectCrownOnlyOn(0);

    // Back among the first three, the own row goes away. Tied with Hollin's 9, the player
    // swaps in ahead of Kesto but not ahead of Hollin.
    refresh({10, 9, 8, 7, 0, 0, 0, 9});
    EXPECT_FALSE(playerRowShown());
    EXPECT_EQ(name(2), kPlayerName);
    EXPECT_EQ(rank(3), "3)");
}

TEST_F(Leaderboard, TiesRankAsTheExchangeSortLeavesThem) {
    // The order of equal scores depends on the swaps made for the whole list: Torvel comes before
    // Selvia here, but after it when all counts are zero.
    refresh({5, 8, 8, 3, 2, 0, 0, 8});
    std::vector<std::string> order;
    for (const HighScoreEntry& e : list->ranked()) order.push_back(e.name + " " + std::to_string(e.score));
    EXPECT_EQ(order, (std::vector<std::string>{"Hollin 8", "Kesto 8", "Player 8", "Ormun 5", "Dremon 3",
                                               "Pirel 2", "Torvel 1", "Selvia 1"}));
    EXPECT_EQ(name(0), kHollin);
    EXPECT_EQ(name(1), kKesto);
    EXPECT_EQ(name(2), kPlayerName);
    EXPECT_EQ(rank(3), "3)");
    // Of the three tied at 8, only the one in the top row is crowned.
    expectCrownOnlyOn(1);
}

TEST_F(Leaderboard, AllCountsZeroPutTheAbsentTeamsFirstAndMoveNoCrown) {
    // Gives the crown a known holder before the refresh under test.
    refresh({0, 0, 0, 0, 0, 0, 0, 9});
    expectCrownOnlyOn(7);
    refresh({0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(name(0), kSelvia);
    EXPECT_EQ(name(1), kTorvel);
    EXPECT_EQ(score(0), "1");
    // The highest score comes from the ranked entries, so it is 1 although each crowd is 0.
    EXPECT_EQ(list->highestScore, 1);
    // Neither of them has a leader to crown: the crown stays where it was.
    expectCrownOnlyOn(7);
}
