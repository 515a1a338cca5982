/*
 * Covers a match from placement to end: opponents are put on their spots at creation, the first
 * frame reports the level start and raises the stored level count, GameStart releases the player
 * and the opponents, and the end watch sets the clock to 0 when no opponent is active. The
 * fixture's settings are read when the level is built, so a test changes them before startLevel or
 * loadNow. After a reload, `GameManager::instance` stays empty until the new manager's first
 * frame.
 */
#include <climits>
#include <string>
#include <vector>

#include "match/match_scene.h"

namespace throng::test {
namespace {

using Params = AppEventParameters;

// The start and the end report share this shape: the same text as id and as description, with
// success set to 1 for both.
Params levelParams(const std::string& content) {
    return {{"fb_content_id", content}, {"fb_description", content}, {"fb_success", "1"}};
}

TEST_F(MatchScene, PlacementPatternsMoveTheFirstFourOpponentsOntoTheirSpots) {
    constexpr int kStays = -1;
    struct Case {
        int rPos;
        std::array<int, 5> spot; // per entry; kStays keeps the scene position
    };
    // Entry i of `spot` is where opponent i goes. For rPos 0, opponent 0 moves to spot 3, at x =
    // 10 * (3 + 1) = 40. The fifth opponent stays home in every pattern, and an rPos of 5 or -1
    // moves nobody.
    const Case cases[] = {
        {0, {3, 2, 0, 1, kStays}},
        {1, {1, 0, 2, 3, kStays}},
        {2, {2, 3, 1, 0, kStays}},
        {3, {0, 3, 2, 1, kStays}},
        {4, {0, 1, 3, 2, kStays}},
        {5, {kStays, kStays, kStays, kStays, kStays}},
        {-1, {kStays, kStays, kStays, kStays, kStays}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rPos " + std::to_string(c.rPos));
        rPos = c.rPos;
        scene.loadNow(0); // placement happens at creation, before any first frame
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE("entry " + std::to_string(i));
            const int spot = c.spot[static_cast<std::size_t>(i)];
            const Vec3 expected = spot == kStays ? opponentHome(i) : spotPosition(spot);
            const Transform& t = opponents[static_cast<std::size_t>(i)]->transform();
            EXPECT_EQ(t.position(), expected);
            EXPECT_EQ(t.rotation(), opponentFacing()); // rotation is left alone
        }
    }
}

TEST_F(MatchScene, ShortOpponentAndSpotListsPlaceWhatTheyCanAndStillEnd) {
    rPos = 2; // entries 0..2 go to spots 2, 3, 1
    opponentCount = 3;
    spotCount = 3;
    startLevel();
    EXPECT_EQ(opponents[0]->transform().position(), spotPosition(2));
    EXPECT_EQ(opponents[1]->transform().position(), opponentHome(1)); // spot 3 is missing
    EXPECT_EQ(opponents[2]->transform().position(), spotPosition(1));

    // The end watch has to work with three entries as well as five.
    for (auto& o : opponents) o->setActive(false);
    frames(1);
    EXPECT_EQ(clock->_myTime, 0);
    EXPECT_EQ(ctx->log.count("done"), 1u);
}

TEST_F(MatchScene, FreshInstallReportsLevelStartAndEndThenTheNextMatchStartsOneHigher) {
    startLevel();
    EXPECT_EQ(analytics().sent, (std::vector<std::string>{"Level_Start0"}));
    EXPECT_EQ(analytics().dispatches, 1);
    ASSERT_EQ(social().events.size(), 1u);
    EXPECT_EQ(social().events[0].name, "fb_mobile_level_achieved0");
    EXPECT_FALSE(social().events[0].valueToSum.has_value());
    EXPECT_EQ(social().events[0].parameters, levelParams("Level_Start0"));
    EXPECT_EQ(ctx->store.getInt("Levels"), 1);
    ASSERT_EQ(GameManager::instance.get(), manager.get());

    // The start sent 0 and then stored 1, so the end reads 1. The next match's start sends 1 too.
    GameManager::instance->LevelEnd();
    EXPECT_EQ(analytics().sent, (std::vector<std::string>{"Level_Start0", "Level_End1"}));
    EXPECT_EQ(analytics().dispatches, 2);
    ASSERT_EQ(social().events.size(), 2u);
    EXPECT_EQ(social().events[1].name, "fb_mobile_level_achieved1");
    EXPECT_EQ(social().events[1].parameters, levelParams("Level_End1"));
    EXPECT_EQ(ctx->store.getInt("Levels"), 1); // the end does not advance the count

    scene.loadScene(0);
    frames(1); // the load happens at the end of this frame
    EXPECT_FALSE(GameManager::instance) << "the old manager went with its scene";
    frames(1);
    EXPECT_EQ(GameManager::instance.get(), manager.get());
    EXPECT_EQ(analytics().sent.back(), "Level_Start1");
    EXPECT_EQ(social().events.back().name, "fb_mobile_level_achieved1");
    // The event name is the same as the last end's, since both carry 1; the parameters are what
    // tell that this is a new start.
    EXPECT_EQ(social().events.back().parameters, levelParams("Level_Start1"));
    EXPECT_EQ(ctx->store.getInt("Levels"), 2);
}

// Adding one to INT_MAX would overflow an int, so the count holds there and the start and the end
// report the same number.
TEST_F(MatchScene, LevelCountAtTheTopStaysThere) {
    ctx->store.setInt("Levels", INT_MAX);
    startLevel();
    EXPECT_EQ(analytics().sent, (std::vector<std::string>{"Level_Start2147483647"}));
    EXPECT_EQ(ctx->store.getInt("Levels"), INT_MAX);
    GameManager::instance->LevelEnd();
    EXPECT_EQ(analytics().sent.back(), "Level_End2147483647");
}

TEST_F(MatchScene, WithoutAReporterTheMatchStillStartsAndEnds) {
    withReporter = false;
    startLevel();
    ASSERT_EQ(FB_Intergration::instance(), nullptr);
    // With no reporter the social events drop out, while analytics and the stored count go on as
    // before.
    GameManager::instance->LevelEnd();
    EXPECT_EQ(analytics().sent, (std::vector<std::string>{"Level_Start0", "Level_End1"}));
    EXPECT_TRUE(social().events.empty());
    EXPECT_EQ(ctx->store.getInt("Levels"), 1);
}

TEST_F(MatchScene, GameStartReleasesThePlayerAndTheOpponentsAndSwapsTheScreens) {
    startLevel();
    // Ten frames pass first to show that time alone releases nobody.
    frames(10);
    ASSERT_FALSE(manager->playerControl->enabled());
    for (const auto& enemy : manager->enemyControls) ASSERT_FALSE(enemy->startGame);

    manager->GameStart();
    EXPECT_TRUE(manager->playerControl->enabled());
    EXPECT_TRUE(manager->playerAiControl->followerAI);
    for (const auto& enemy : manager->enemyControls) EXPECT_TRUE(enemy->startGame);
    EXPECT_TRUE(inGameUi->activeSelf());
    EXPECT_FALSE(startingUi->activeSelf());
    EXPECT_TRUE(counterClock->activeSelf());
    EXPECT_EQ(orderSet->sortingOrder, -99);
}

TEST_F(MatchScene, EndWatchSetsTheClockToZeroOnceWhenTheLastOpponentGoes) {
    startLevel();
    for (int i = 0; i < 4; ++i) opponents[static_cast<std::size_t>(i)]->setActive(false);
    frames(3);
    // Four frames are well short of a second, so the clock has not ticked by itself and still has
    // its starting 50.
    EXPECT_EQ(clock->_myTime, 50);
    EXPECT_EQ(ctx->log.count("done"), 0u);

    opponents[4]->setActive(false);
    frames(1);
    EXPECT_EQ(clock->_myTime, 0);
    EXPECT_EQ(ctx->log.count("done"), 1u);
    frames(5);
    EXPECT_EQ(ctx->log.count("done"), 1u);

    // Once triggered, the watch is over for the level.
    opponents[2]->setActive(true);
    frames(2);
    opponents[2]->setActive(false);
    frames(2);
    EXPECT_EQ(ctx->log.count("done"), 1u);
}

TEST_F(MatchScene, OpponentsGoneBeforeTheReleaseEndTheMatchAtTheFirstTickAfterIt) {
    // Puts the counter on the hidden clock object, which GameStart shows; until then it does not
    // count.
    clockOnDisplay = true;
    startLevel();
    for (auto& o : opponents) o->setActive(false);
    frames(60);
    // Held back while the clock does not count: a 0 now would start the countdown on 0.
    EXPECT_EQ(ctx->log.count("done"), 0u);
    EXPECT_EQ(clock->_myTime, 50);

    manager->GameStart();
    frames(1);
    EXPECT_TRUE(clock->counting());
    EXPECT_EQ(clock->_myTime, 0);
    EXPECT_EQ(ctx->log.count("done"), 1u);
    // The first tick comes 60 frames after the clock began counting: 59 leave the player in play,
    // and the next takes the clock from 0 to -1 and runs the end.
    frames(59);
    EXPECT_TRUE(player->activeSelf());
    frames(1);
    EXPECT_EQ(clock->_myTime, -1);
    EXPECT_EQ(clockText->text, "0");
    EXPECT_FALSE(inGameScore->activeSelf());
    EXPECT_TRUE(pointsTable->activeSelf());
    EXPECT_FALSE(player->activeSelf());
    EXPECT_EQ(ctx->log.count("done"), 1u);
}

} // namespace
} // namespace throng::test
