/*
 * Checks the end-of-match results table: how it ranks the final crowds, sets the award, credits
 * coins and starts the next match. Each test works on a hand-wired panel in an in-memory context,
 * so stored coins and reported events can be read back directly. Order matters: tagged crowd
 * members go in first, then activating the panel makes the table count them and build itself, and
 * only then is collect or restart called. Ticking the scene afterwards lets the delayed level load
 * happen, which a counter records.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hud/high_score_table.h"
#include "hud/results_text.h"
#include "match/fb_intergration.h"
#include "match/game_manager.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/services/recorders.h"
#include "platform/store/store.h"
#include "platform/ui/copyable.h"
#include "rules/teams.h"

using namespace throng;

namespace {

// The child names must match the ones rows() looks up, and rows() reads each row's y from the
// LayoutPosition.
Template rowRecipe() {
    return Template{kTemplate, [](Scene& s) -> GameObject& {
                        GameObject& row = s.createObject(kTemplate);
                        row.addComponent<LayoutPosition>();
                        for (const char* name : {kPosHolder, kCrowdCount, kCoinText, kNameHolder})
                            s.createObject(name, &row.transform()).addComponent<Text>();
                        return row;
                    }};
}

// The points table as the clock finds it at the end of a match: inactive, over a scene with
// each team's final crowd standing in it.
struct ResultsScene {
    static constexpr float kFrame = 1.0f / 60.0f;
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    GameObject* panel = nullptr;
    HighScoreTable* table = nullptr;
    GameObject *button = nullptr, *coinAnim = nullptr, *sad = nullptr, *happy = nullptr, *party = nullptr;
    Text* coinText = nullptr;
    Text* verdict = nullptr;
    // Raised by the level 0 callback. The constructor fills the scene directly instead of loading
    // it, so the count starts at 0 and shows only loads the table asked for.
    int loads = 0;

    // The panel is made inactive before the table is added, so birth() and the first tick don't
    // build the results. By the time show() activates it, the container, template and widgets are
    // all wired.
    ResultsScene() {
        scene.setLevel(0, [this](Scene&) { ++loads; });
        scene.createObject("FB").addComponent<FB_Intergration>();
        scene.createObject("GameManager").addComponent<GameManager>();
        panel = &scene.createObject("PointsTable");
        panel->setActive(false);
        table = &panel->addComponent<HighScoreTable>();
        GameObject& container = scene.createObject(kContainer, &panel->transform());
        buildCopyable(scene, rowRecipe(), &container.transform());
        auto child = [&](const char* name, bool active) -> GameObject& {
            GameObject& go = scene.createObject(name, &panel->transform());
            go.setActive(active);
            return go;
        };
        table->getButton = button = &child("GetButton", true);
        table->coinAnim = coinAnim = &child("CoinAnim", false);
        table->Sad = sad = &child("Sad", false);
        table->Happy = happy = &child("Happy", false);
        table->party = party = &child("Party", false);
        table->coinText = coinText = &child("CoinText", true).addComponent<Text>();
        table->levelPassFaild = verdict = &child("Verdict", true).addComponent<Text>();
        // Seconds between collecting and the next load; the collect test picks its run lengths
        // around this value.
        table->nextLevel = 1.5f;
        scene.birth();
        scene.tick(kFrame); // the level has started
    }
    virtual ~ResultsScene() = default;

    // Repeated calls add to the members already standing, and a count of 0 creates none. Call it
    // before show(), since the table counts the crowds when it builds.
    void crowds(const std::map<std::string, int>& byTag) {
        for (const auto& [tag, n] : byTag)
            for (int i = 0; i < n; ++i) scene.createObject("Member").setTag(tag);
        scene.birth();
    }
    // The clock shows the panel: the table builds itself.
    void show() { panel->setActive(true); }

    struct Row {
        std::string rank, crowd, coins, name;
        float y;
        bool operator==(const Row&) const = default;
    };
    // Returns the rows in the table's ranked order. Every row must have all four named text
    // children, because the lookups are dereferenced unchecked.
    std::vector<Row> rows() const {
        std::vector<Row> out;
        for (const Ref<Transform>& ref : table->rows()) {
            const Transform& row = *ref;
            auto text = [&](const char* child) {
                return row.find(child)->gameObject().getComponent<Text>()->text;
            };
            EXPECT_TRUE(row.gameObject().activeInHierarchy());
            out.push_back({text(kPosHolder), text(kCrowdCount), text(kCoinText), text(kNameHolder),
                           row.gameObject().getComponent<LayoutPosition>()->anchoredPosition.y});
        }
        return out;
    }
    int coins() const { return readStored(ctx->store, kPlayerScore); }
    // Adding 0.5 rounds to the nearest whole frame, so 1.4 s gives 84 ticks and floating-point
    // error can't drop one.
    void runSeconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 60.0 + 0.5); ++i) scene.tick(kFrame);
    }
};

// The scene is a separate base so that a test can also create further ones of its own.
struct ResultsTable : ::testing::Test, ResultsScene {};

} // namespace

// Coins are half of each crowd in whole numbers, so 5 gives 2 and 3 gives 1. Rows sit 90 apart
// going down, from 0 to -630 for the eighth, and teams without a crowd still get a row.
TEST_F(ResultsTable, RanksTheFinalCrowdsAndPaysHalfThePlayersCrowd) {
    crowds({{kRedTeam, 12}, {kYellowTeam, 8}, {kBlackTeam, 3}, {kPinkTeam, 5}, {kPlayerTeam, 20}});
    show();
    const std::vector<Row> expected{
        {"1)", "20", "10", "Player", 0},  {"2)", "12", "6", "Ormun", -90},  {"3)", "8", "4", "Holin", -180},
        {"4)", "5", "2", "Pirel", -270},  {"5)", "3", "1", "Dremon", -360}, {"6)", "0", "0", "Selvia", -450},
        {"7)", "0", "0", "Torvel", -540}, {"8)", "0", "0", "Kesto", -630},
    };
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(verdict->text, "Level Passed");
    EXPECT_TRUE(happy->activeSelf());
    EXPECT_TRUE(party->activeSelf());
    EXPECT_FALSE(sad->activeSelf());
    EXPECT_EQ(table->award(), 10);
    // The template itself stays hidden; only the copies are shown.
    EXPECT_FALSE(panel->transform().find(kContainer)->find(kTemplate)->gameObject().activeSelf());
}

// The player passes only by ranking first, and a tie doesn't lift it above the opponent. The award
// is still paid: 15 / 2 = 7.
TEST_F(ResultsTable, ATieAtTheTopLeavesTheOpponentFirstAndTheLevelFailed) {
    crowds({{kRedTeam, 15}, {kPlayerTeam, 15}});
    show();
    ASSERT_EQ(rows().size(), 8u);
    EXPECT_EQ(rows()[0].name, "Ormun");
    EXPECT_EQ(rows()[1].name, "Player");
    EXPECT_EQ(verdict->text, "Level Failed");
    EXPECT_TRUE(sad->activeSelf());
    EXPECT_FALSE(happy->activeSelf());
    EXPECT_FALSE(party->activeSelf());
    EXPECT_EQ(table->award(), 7);
}

TEST_F(ResultsTable, AwardIsHalfThePlayersCrowdRoundedDown) {
    for (const auto& [crowd, award] :
         std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {15, 7}, {20, 10}}) {
        // A table builds once per panel lifetime, so each crowd size needs a scene of its own.
        ResultsScene fresh;
        fresh.crowds({{kPlayerTeam, crowd}});
        fresh.show();
        EXPECT_EQ(fresh.table->award(), award) << crowd;
    }
}

TEST_F(ResultsTable, TakesThePlayersAndColourTeamsCrowdsOutButLeavesPurpleAndOrange) {
    crowds({{kRedTeam, 2},
            {kYellowTeam, 2},
            {kGreenTeam, 2},
            {kBlackTeam, 2},
            {kPinkTeam, 2},
            {kPlayerTeam, 4},
            {kPurpleTeam, 3},
            {kOrangeTeam, 1}});
    show();
    // Checked straight after show() with no tick between, so the members must stop being counted
    // as soon as the table has built.
    for (const char* tag : {kPlayerTeam, kRedTeam, kYellowTeam, kGreenTeam, kBlackTeam, kPinkTeam})
        EXPECT_EQ(scene.countWithTag(tag), 0u) << tag;
    EXPECT_EQ(scene.countWithTag(kPurpleTeam), 3u);
    EXPECT_EQ(scene.countWithTag(kOrangeTeam), 1u);
    // Counted all the same: Selvia's 3 ranks right behind the player's 4.
    EXPECT_EQ(rows()[0].name, "Player");
    EXPECT_EQ(rows()[1].name, "Selvia");
    EXPECT_EQ(rows()[1].crowd, "3");
}

TEST_F(ResultsTable, CollectCreditsOnceShowsTheNewBalanceAndLoadsTheNextMatch) {
    writeStored(ctx->store, kPlayerScore, 40);
    crowds({{kPlayerTeam, 20}});
    show();
    EXPECT_EQ(coinText->text, "40"); // the balance before this match's award

    EXPECT_TRUE(button->activeSelf());
    // The credit is immediate, 40 + 20 / 2 = 50, and only the load waits.
    table->GetCOin();
    EXPECT_FALSE(button->activeSelf());
    EXPECT_TRUE(coinAnim->activeSelf());
    EXPECT_EQ(coins(), 50);
    EXPECT_EQ(GameManager::score, 50);
    EXPECT_EQ(coinText->text, "50");

    // 84 frames stay short of the 1.5 s wait; the next 12 bring the total to 1.6 s and pass it.
    runSeconds(1.4);
    EXPECT_EQ(loads, 0);
    runSeconds(0.2);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(coins(), 50);
}

TEST_F(ResultsTable, CollectReportsTheLevelEnd) {
    crowds({{kPlayerTeam, 8}});
    show();
    table->GetCOin();
    // The casts rely on the in-memory context supplying the recording services.
    auto& analytics = static_cast<RecordingAnalytics&>(*ctx->analytics);
    auto& social = static_cast<RecordingSocial&>(*ctx->social);
    // The start was reported during the constructor's first tick, so the end comes second in both
    // recorders.
    EXPECT_EQ(analytics.sent, (std::vector<std::string>{"Level_Start0", "Level_End1"}));
    ASSERT_EQ(social.events.size(), 2u);
    EXPECT_EQ(social.events[1].name, "fb_mobile_level_achieved1");
}

TEST_F(ResultsTable, RestartCreditsNothing) {
    writeStored(ctx->store, kPlayerScore, 5);
    crowds({{kPlayerTeam, 20}});
    show();
    // A slowed clock shows that restarting puts the time scale back to 1.
    scene.setTimeScale(0.5f);
    table->RestartGame();
    // Six frames are far less than nextLevel, so the restart doesn't go through the collect wait.
    runSeconds(0.1);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(scene.time().timeScale, 1.0f);
    EXPECT_EQ(coins(), 5);
}

TEST_F(ResultsTable, BuildsOncePerPanelLifetime) {
    crowds({{kPlayerTeam, 6}, {kRedTeam, 3}});
    show();
    panel->setActive(false);
    // A second build would count these 30 and put red first, since the player's 6 were taken out
    // by the first.
    crowds({{kRedTeam, 30}});
    panel->setActive(true);
    EXPECT_EQ(rows().size(), 8u);
    EXPECT_EQ(rows()[0].name, "Player");
    EXPECT_EQ(panel->transform().find(kContainer)->children().size(), 9u); // the template and eight rows
}

TEST_F(ResultsTable, StoredCoinsNearTheTopSaturateInsteadOfWrapping) {
    // The award of 10 would pass INT_MAX by 7, and signed overflow is undefined, so the sum has to
    // stop at the maximum.
    writeStored(ctx->store, kPlayerScore, INT_MAX - 3);
    crowds({{kPlayerTeam, 20}});
    show();
    table->GetCOin();
    EXPECT_EQ(coins(), INT_MAX);
}

TEST_F(ResultsTable, WithoutItsContainerTheTableStillRanksAndSaysWhy) {
    scene.destroy(panel->transform().find(kContainer)->gameObject());
    // Lets the destruction take effect before the table looks for its container.
    scene.tick(kFrame);
    crowds({{kPlayerTeam, 9}});
    show();
    // The verdict and the award, 9 / 2 = 4, come from the ranking itself and don't need the row
    // objects.
    EXPECT_TRUE(table->rows().empty());
    EXPECT_EQ(verdict->text, "Level Passed");
    EXPECT_EQ(table->award(), 4);
    EXPECT_EQ(
        ctx->log.count("HighScoreTable on 'PointsTable': no child 'Container' holding a row 'Template'; "
                       "the results rows are not shown"),
        1u);
}

TEST_F(ResultsTable, PrintsAsTextRowByRow) {
    crowds({{kRedTeam, 12}, {kPlayerTeam, 20}});
    show();
    const std::string text = resultsTableText(*table);
    // The exact spacing is part of the check, so changing a column width breaks these matches.
    EXPECT_NE(text.find("1)    Player     20     10"), std::string::npos) << text;
    EXPECT_NE(text.find("2)    Ormun      12      6"), std::string::npos) << text;
    EXPECT_NE(text.find("8)"), std::string::npos) << text;
    EXPECT_NE(text.find("Level Passed"), std::string::npos) << text;
}
