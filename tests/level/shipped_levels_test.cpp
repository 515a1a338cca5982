// Every level the game ships, played for real: one headless bot match on each, up to its
// results table, with everything a match is made of actually happening.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/bot_pilot.h"
#include "app/pilot.h"
#include "crowd/follower.h"
#include "level/level_builder.h"
#include "level/levels_folder.h"
#include "match/counter.h"
#include "match/game_manager.h"
#include "opponents/ai.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/input/joystick.h"
#include "platform/render_model/renderers.h"
#include "player/player_behaviour.h"
#include "rules/teams.h"

using namespace throng;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// The long clocks (arena 150 s, stress 180 s) are cut short here: the levels already hold
// every kind of event within a minute and a half (the arena needs that long to fight), and
// a full match would take minutes with the sanitizers.
constexpr int kLongestClock = 90;

enum class End { None, Clock, Collapse, RivalsGone };

struct MatchRecord {
    bool resultsShown = false;
    End end = End::None;
    float playerCrowdTravel = 0.0f; // how far the player's crowd's centre went from its start
    float rivalLeaderTravel = 0.0f; // the farthest any rival leader went from its start
    int houseChanges = 0;           // times a house's colour was seen to change
    int rivalConversions = 0;       // members that a rival's crowd took from another team
    int rivalsEliminated = 0;       // before the results table, which takes every crowd away
    double seconds = 0.0;
};

bool isRivalTag(std::string_view tag) {
    const TeamInfo* team = teamByTag(tag);
    return team && tag != kPlayerTeam && !team->leaderName.empty();
}

Vec3 centre(const std::vector<GameObject*>& members) {
    Vec3 sum(0.0f);
    for (const GameObject* m : members) sum += m->transform().position();
    return members.empty() ? sum : sum * (1.0f / static_cast<float>(members.size()));
}

MatchRecord playBotMatch(const std::filesystem::path& file, std::uint64_t seed) {
    GameManager::score = 0;
    GameManager::cAmount = 0;
    auto ctx = Context::inMemory(seed);
    Scene scene(*ctx);
    LevelData level = loadLevelFile(file);
    level.matchSeconds = std::min(level.matchSeconds, kLongestClock);
    BuiltLevel built;
    scene.setLevel(0, [&](Scene& s) {
        built = buildLevel(s, level);
        auto& pilot = s.createObject("Pilot").addComponent<Pilot>();
        pilot.stick = built.stick;
        pilot.results = built.pointsTable;
        BotPilot& bot = addBotPilot(s, built, level);
        bot.pilot = &pilot;
        bot.choices.reseed(seed);
    });
    scene.loadNow(0);
    scene.tick(kFrame);

    MatchRecord record;
    GameManager& manager = *GameManager::instance;
    std::vector<Ai*> rivals;
    std::vector<Vec3> rivalStarts;
    for (const auto& r : manager.enemyControls) {
        rivals.push_back(r.get());
        rivalStarts.push_back(r->transform().position());
    }
    const Vec3 crowdStart = centre(scene.findWithTag(kPlayerTeam));
    std::map<const GameObject*, Color> houseColors;
    for (GameObject* h : scene.findWithTag(kCheckPoints))
        houseColors[h] = h->getComponent<MeshRenderer>()->material().color;
    std::map<const GameObject*, std::string> lastTag;
    int lastPlayerCrowd = static_cast<int>(scene.countWithTag(kPlayerTeam));

    const double limit = level.matchSeconds + 10.0;
    while (!built.pointsTable->activeInHierarchy() && scene.time().time < limit) {
        scene.tick(kFrame);
        if (built.pointsTable->activeInHierarchy()) break; // the table took the crowds away
        lastPlayerCrowd = static_cast<int>(scene.countWithTag(kPlayerTeam));
        record.rivalsEliminated = static_cast<int>(std::count_if(
            rivals.begin(), rivals.end(), [](const Ai* r) { return !r->gameObject().activeSelf(); }));
        // A converted member cools down before it can change sides again, and a house takes at
        // least half a second to change hands: a look every quarter second sees every change.
        if (scene.time().frameCount % 15 != 0) continue;
        const auto& crowd = scene.findWithTag(kPlayerTeam);
        if (!crowd.empty())
            record.playerCrowdTravel =
                std::max(record.playerCrowdTravel, distance(centre(crowd), crowdStart));
        for (std::size_t i = 0; i < rivals.size(); ++i)
            if (rivals[i]->gameObject().activeSelf())
                record.rivalLeaderTravel = std::max(
                    record.rivalLeaderTravel, distance(rivals[i]->transform().position(), rivalStarts[i]));
        for (auto& [house, color] : houseColors) {
            const Color now = house->getComponent<MeshRenderer>()->material().color;
            if (!colorsEqual(now, color)) ++record.houseChanges;
            color = now;
        }
        // Every team's members, so that a member a rival takes from the player counts too.
        std::vector<std::string_view> tags{kPlayerTeam};
        for (const Ai* r : rivals) tags.push_back(r->teamTag);
        for (std::string_view tag : tags)
            for (GameObject* member : scene.findWithTag(tag)) {
                if (!member->getComponent<Follower>()) continue;
                auto [it, fresh] = lastTag.try_emplace(member, member->tag());
                if (!fresh && it->second != member->tag()) {
                    if (isRivalTag(member->tag())) ++record.rivalConversions;
                    it->second = member->tag();
                }
            }
    }
    record.seconds = scene.time().time;
    record.resultsShown = built.pointsTable->activeInHierarchy();
    // The three ways a match ends, all through the clock.
    if (record.rivalsEliminated == static_cast<int>(rivals.size()))
        record.end = End::RivalsGone;
    else if (lastPlayerCrowd <= 5)
        record.end = End::Collapse;
    else if (record.seconds >= level.matchSeconds)
        record.end = End::Clock;
    return record;
}

TEST(ShippedLevels, TheArenaAndTheStressLevelShip) {
    std::vector<std::string> names;
    for (const auto& file : shippedLevelFiles()) names.push_back(file.filename().string());
    EXPECT_NE(std::find(names.begin(), names.end(), "arena.json"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "stress.json"), names.end());
}

struct ShippedLevel : ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(ShippedLevel, PlaysABotMatchToItsResults) {
    const std::filesystem::path& file = GetParam();
    const MatchRecord m = playBotMatch(file, 1);
    std::printf(
        "%s: %.1f s, the player's crowd went %.1f, a rival %.1f, %d house changes, %d members taken by "
        "rivals, %d rivals eliminated\n",
        file.filename().c_str(), m.seconds, m.playerCrowdTravel, m.rivalLeaderTravel, m.houseChanges,
        m.rivalConversions, m.rivalsEliminated);
    EXPECT_TRUE(m.resultsShown);
    EXPECT_NE(m.end, End::None) << "ended by neither the clock, the player's collapse nor the rivals' end";
    EXPECT_GT(m.playerCrowdTravel, 3.0f);
    EXPECT_GT(m.rivalLeaderTravel, 10.0f);
    EXPECT_GE(m.houseChanges, 1);
    EXPECT_GE(m.rivalConversions + m.rivalsEliminated, 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, ::testing::ValuesIn(shippedLevelFiles()),
                         [](const ::testing::TestParamInfo<std::filesystem::path>& info) {
                             std::string name = info.param.stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace
