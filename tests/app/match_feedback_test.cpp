// A whole bot match of the shipped arena, its moments heard by a recorder: each event of the
// match reaches the feedback sink exactly once (eliminations: a rival's leader leaving play,
// by its own collapse or a pursuer's).
#include <gtest/gtest.h>

#include <map>

#include "app/bot_pilot.h"
#include "app/cli.h"
#include "crowd/follower.h"
#include "level/level_builder.h"
#include "match/counter.h"
#include "match/game_manager.h"
#include "opponents/ai.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/input/joystick.h"
#include "platform/services/recorders.h"
#include "rules/teams.h"

using namespace throng;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Plays one bot match on `seed` and checks every moment against the watcher; adds the members
// the player won and lost to the totals.
void hearOneMatch(std::uint64_t seed, int& wonTotal, int& lostTotal) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto ctx = Context::inMemory(seed);
    auto& heard = static_cast<RecordingFeedback&>(*ctx->feedback);
    Scene scene(*ctx);
    GameManager::score = 0;
    GameManager::cAmount = 0;
    const LevelData level = loadLevelFile(defaultLevelFile());
    scene.setLevel(0, [&](Scene& s) {
        const BuiltLevel built = buildLevel(s, level);
        addBotPilot(s, built, level);
    });
    scene.loadNow(0);
    scene.tick(kFrame);
    GameManager::instance->GameStart();
    const Counter& clock = *GameManager::instance->gameClock;

    // Watched independently: every member's tag frame by frame, every rival's leader.
    std::map<std::uint64_t, std::string> tags;
    int won = 0, lost = 0, eliminated = 0;
    std::map<const Ai*, bool> inPlay;
    for (const auto& rival : GameManager::instance->enemyControls) inPlay[rival.get()] = true;
    for (int frame = 0; frame < 60 * 180 && !clock.pointsTable->activeInHierarchy(); ++frame) {
        scene.tick(kFrame);
        for (const auto& go : scene.objects()) {
            if (!go->getComponent<Follower>() || !go->activeInHierarchy()) continue;
            auto [it, fresh] = tags.try_emplace(go->id(), go->tag());
            if (fresh || it->second == go->tag()) continue;
            won += go->tag() == kPlayerTeam;
            lost += it->second == kPlayerTeam;
            it->second = go->tag();
        }
        for (auto& [ai, was] : inPlay) {
            const bool now = ai->gameObject().activeInHierarchy();
            eliminated += was && !now && !matchOver(); // the results' clearing is no elimination
            was = now;
        }
    }
    ASSERT_TRUE(clock.pointsTable->activeInHierarchy()) << "the match never ended";
    for (int i = 0; i < 60; ++i) scene.tick(kFrame);

    wonTotal += won;
    lostTotal += lost;
    EXPECT_EQ(heard.count(Moment::MemberWon), won);
    EXPECT_EQ(heard.count(Moment::MemberLost), lost);
    EXPECT_EQ(heard.count(Moment::Eliminated), eliminated);
    EXPECT_EQ(heard.count(Moment::Won) + heard.count(Moment::Lost), 1);
    EXPECT_GT(heard.count(Moment::HouseCaptured), 0);
    // The last seconds, each once and in order (a match that ends early stops ticking).
    std::vector<int> ticks;
    for (const auto& m : heard.moments)
        if (m.what == Moment::ClockTick) ticks.push_back(m.amount);
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(ticks[i], 5 - int(i));
    for (const auto& m : heard.moments) {
        if (m.what == Moment::HouseCaptured || m.what == Moment::HouseProduced) {
            EXPECT_GT(m.amount, 0);
        }
    }
}

TEST(MatchFeedback, EveryConversionTickEliminationAndResultIsHeardOnce) {
    // A contact goes one way, so one seed whose player wins members and one whose player loses them.
    int won = 0, lost = 0;
    for (std::uint64_t seed : {9u, 7u}) hearOneMatch(seed, won, lost);
    EXPECT_GT(won, 0);
    EXPECT_GT(lost, 0);
}

} // namespace
