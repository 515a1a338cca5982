// Whole matches of the shipped arena with its five rivals, the player's leader kept out of their
// way: the rivals capture houses, convert each other's members and eliminate each other.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "crowd/follower.h"
#include "houses/enemy_capture.h"
#include "level/level_builder.h"
#include "match/counter.h"
#include "match/game_manager.h"
#include "opponents/ai.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/render_model/renderers.h"
#include "rules/teams.h"

using namespace throng;

namespace {

struct MatchStats {
    bool ended = false;
    int rivalHouses = 0;      // houses in a rival's colour when the clock ran out
    int rivalConversions = 0; // members that went from one rival team to another
    int eliminated = 0;       // rival leaders out of play before the end
    int takeOvers = 0;        // houses a rival's capturing state has taken at least once
};

bool isRivalTag(const std::string& tag) {
    for (const TeamInfo& t : kTeams)
        if (t.tag == tag) return tag != kPlayerTeam && !t.leaderName.empty();
    return false;
}

MatchStats play(std::uint64_t seed) {
    GameManager::score = 0;
    GameManager::cAmount = 0;
    auto ctx = Context::inMemory(seed);
    Scene scene(*ctx);
    const LevelData level = loadLevelFile(defaultLevelFile());
    BuiltLevel built;
    scene.setLevel(0, [&](Scene& s) { built = buildLevel(s, level); });
    scene.loadNow(0);
    scene.tick(1.0f / 60.0f);
    GameManager& manager = *GameManager::instance;
    manager.GameStart();
    // Out of the rivals' way: an idle player's crowd would be converted and end the match.
    for (GameObject* m : std::vector<GameObject*>(scene.findWithTag(kPlayerTeam))) m->setActive(false);
    built.player->setActive(false);

    std::vector<Ai*> rivals;
    for (const auto& r : manager.enemyControls) rivals.push_back(r.get());
    std::map<const GameObject*, std::string> lastTag;
    MatchStats stats;
    const Counter& clock = *manager.gameClock;
    const double limit = level.matchSeconds + 5.0;
    while (clock._myTime > 0 && scene.time().time < limit) {
        scene.tick(1.0f / 60.0f);
        // A converted member cools down for a second before it can change sides again, so a
        // look every quarter second sees every change.
        if (scene.time().frameCount % 15 != 0) continue;
        for (const Ai* r : rivals)
            for (GameObject* member : scene.findWithTag(r->teamTag)) {
                if (!member->getComponent<Follower>()) continue;
                auto [it, fresh] = lastTag.try_emplace(member, member->tag());
                if (!fresh && it->second != member->tag()) {
                    if (isRivalTag(it->second)) ++stats.rivalConversions;
                    it->second = member->tag();
                }
            }
    }
    stats.ended = clock._myTime <= 0;
    for (const Ai* r : rivals) stats.eliminated += r->gameObject().activeSelf() ? 0 : 1;
    for (GameObject* house : scene.findWithTag(kCheckPoints)) {
        if (house->getComponent<EnemyCapture>()->enemyChartex) ++stats.takeOvers;
        const Color c = house->getComponent<MeshRenderer>()->material().color;
        for (const Ai* r : rivals)
            if (colorsEqual(c, r->myColor.toColor())) ++stats.rivalHouses;
    }
    return stats;
}

TEST(RivalMatch, RivalsCaptureHousesFightAndAreEliminatedOverSeveralSeeds) {
    int conversions = 0, eliminated = 0, takeOvers = 0;
    for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
        const MatchStats s = play(seed);
        EXPECT_TRUE(s.ended) << "seed " << seed;
        EXPECT_GT(s.rivalHouses, 0) << "seed " << seed;
        conversions += s.rivalConversions;
        eliminated += s.eliminated;
        takeOvers += s.takeOvers;
        std::printf(
            "seed %llu: %d rival houses, %d take-overs, %d conversions between rivals, %d eliminated\n",
            static_cast<unsigned long long>(seed), s.rivalHouses, s.takeOvers, s.rivalConversions,
            s.eliminated);
    }
    EXPECT_GT(takeOvers, 0);
    EXPECT_GT(conversions, 0);
    EXPECT_GT(eliminated, 0);
}

} // namespace
