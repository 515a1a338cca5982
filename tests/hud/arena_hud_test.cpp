#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "hud/high_score_table.h"
#include "hud/in_game_score_list.h"
#include "hud/off_screen_indicator.h"
#include "level/level_builder.h"
#include "match/game_manager.h"
#include "opponents/ai.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/services/file_services.h"
#include "platform/store/store.h"
#include "player/player_behaviour.h"
#include "rules/teams.h"
#include "support/temp_dir.h"

using namespace throng;

namespace {

// Stands in for a rival's own behaviour until the rivals play for themselves: its team's
// crowd is a set of tagged members standing by its leader, and its count is theirs.
struct StandInRival : Component {
    Ai* ai = nullptr;
    std::string tag;
    void update() override { ai->crowd = static_cast<int>(scene().countWithTag(tag)); }
};

constexpr std::array<const char*, 5> kRivalTags{kRedTeam, kYellowTeam, kGreenTeam, kBlackTeam, kPinkTeam};

// The shipped arena with a short clock, played as the headless run plays it: a profile folder
// with its stored settings and event log. Each match's rivals take the crowds the test gives.
struct ArenaMatches : ::testing::Test {
    static constexpr float kFrame = 1.0f / 60.0f;
    test_support::TempDir profile;
    std::unique_ptr<Context> ctx = std::make_unique<Context>();
    Scene scene{*ctx};
    LevelData level = loadLevelFile(defaultLevelFile());
    std::array<int, 5> rivalCrowds{};

    ArenaMatches() {
        GameManager::score = 0;
        GameManager::cAmount = 0;
        ctx->store.open(profile.path(), &ctx->log);
        auto events = std::make_shared<EventLog>(EventLog::inProfile(profile.path()), &ctx->log);
        events->setClock([this] { return scene.time().time; });
        ctx->analytics = std::make_unique<FileAnalytics>(events);
        ctx->social = std::make_unique<FileSocial>(events);
        level.matchSeconds = 4;
        // No houses: the arena's nearest ones stand within the starting crowd's reach, and the
        // player's crowd must stay the 7 it starts with.
        level.houses.checkpoints.clear();
        level.houses.spawnPoints.clear();
        scene.setLevel(0, [this](Scene& s) {
            buildLevel(s, level);
            for (std::size_t i = 0; i < kRivalTags.size(); ++i) {
                // Name lookups only see the level once its build has finished.
                GameObject* leader = nullptr;
                for (const auto& go : s.objects())
                    if (go->name() == kTeams[i + 1].leaderName) leader = go.get();
                Ai* ai = leader->getComponent<Ai>();
                ai->setEnabled(false);      // its own behaviour would spawn and steer a crowd of its own
                leader->setTag("Untagged"); // the stand-in crowd is its members alone
                auto& standIn = s.createObject("StandIn").addComponent<StandInRival>();
                standIn.ai = ai;
                standIn.tag = kRivalTags[i];
                for (int m = 0; m < rivalCrowds[i]; ++m) {
                    GameObject& member = s.createObject("StandInMember", &leader->transform());
                    member.setTag(kRivalTags[i]);
                }
            }
        });
    }

    // The level reports of the event log, as "service event content": app activations left out.
    std::vector<std::string> levelReports() const {
        std::vector<std::string> out;
        std::ifstream in(EventLog::inProfile(profile.path()));
        for (std::string line; std::getline(in, line);) {
            const auto record = nlohmann::json::parse(line);
            const std::string event = record["event"];
            if (event == "init" || event == "activate_app") continue;
            const auto& p = record["parameters"];
            out.push_back(std::string(record["service"]) + " " + event +
                          (p.contains("fb_content_id") ? " " + std::string(p["fb_content_id"]) : ""));
        }
        return out;
    }
    void runSeconds(double s) {
        for (int i = 0; i < static_cast<int>(s * 60.0 + 0.5); ++i) scene.tick(kFrame);
    }
    GameObject& named(std::string_view name) {
        GameObject* go = scene.find(name);
        EXPECT_NE(go, nullptr) << name;
        return *go;
    }
    Ai& rival(std::size_t i) { return *named(kTeams[i + 1].leaderName).getComponent<Ai>(); }
    GameObject& crownOf(std::size_t slot) {
        return slot == 7 ? *named(kOurPlayer).getComponent<PlayerBehaviour>()->crown : *rival(slot).crown;
    }
};

} // namespace

TEST_F(ArenaMatches, ThreeMatchesInARowRankCrownPayAndReload) {
    struct Match {
        std::array<int, 5> rivals;
        std::size_t crowned; // leaderboard slot wearing the crown during play
        const char* first;   // first row of the results table
        const char* verdict;
    };
    // The player always brings its starting 7: behind red's 12, then ahead of everyone, then tied
    // with red (and red, earlier in the table, stays ahead).
    const std::array<Match, 3> matches{{
        {{12, 8, 0, 3, 5}, 0, "Ormun", "Level Failed"},
        {{2, 2, 2, 2, 2}, 7, "Player", "Level Passed"},
        {{7, 1, 1, 1, 1}, 0, "Ormun", "Level Failed"},
    }};

    rivalCrowds = matches[0].rivals;
    scene.loadNow(0);
    for (std::size_t m = 0; m < matches.size(); ++m) {
        SCOPED_TRACE("match " + std::to_string(m));
        const Match& match = matches[m];
        // The first frame starts the level; then the start control releases the match.
        scene.tick(kFrame);
        EXPECT_EQ(readStored(ctx->store, kLevels), static_cast<int>(m) + 1);
        ASSERT_TRUE(GameManager::instance);
        GameManager::instance->GameStart();

        runSeconds(1.0);
        auto* board = named(level_objects::kLeaderboard).getComponent<InGameScoreList>();
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->highestScore,
                  std::max(7, *std::max_element(match.rivals.begin(), match.rivals.end())));
        for (std::size_t slot : {0u, 1u, 2u, 3u, 4u, 7u})
            EXPECT_EQ(crownOf(slot).activeSelf(), slot == match.crowned) << "crown of slot " << slot;
        EXPECT_EQ(board->inGameUi[7]->text, "07");
        EXPECT_EQ(board->inGameUi[0]->text,
                  (match.rivals[0] < 10 ? "0" : "") + std::to_string(match.rivals[0]));
        // Every rival is shown by a pointer, box or arrow, labelled with its crowd.
        for (std::size_t i = 0; i < 5; ++i) {
            const Target* marker = rival(i).indicator->getComponent<Target>();
            ASSERT_TRUE(marker->indicator) << i;
            EXPECT_EQ(marker->indicator->crowdScore, match.rivals[i]) << i;
        }

        // The clock ends the match and shows the table.
        runSeconds(level.matchSeconds);
        GameObject& points = named(level_objects::kPointsTable);
        const HighScoreTable& table = *points.getComponent<HighScoreTable>();
        ASSERT_EQ(table.rows().size(), 8u);
        const Transform& top = *table.rows().front();
        EXPECT_EQ(top.find(kNameHolder)->gameObject().getComponent<Text>()->text, match.first);
        EXPECT_EQ(table.levelPassFaild->text, match.verdict);
        EXPECT_EQ(table.award(), 3);
        for (const char* tag : {kPlayerTeam, kRedTeam, kYellowTeam, kGreenTeam, kBlackTeam, kPinkTeam})
            EXPECT_EQ(scene.countWithTag(tag), 0u) << tag;
        const int before = readStored(ctx->store, kPlayerScore);
        EXPECT_EQ(before, 3 * static_cast<int>(m));
        EXPECT_EQ(table.coinText->text, std::to_string(before));

        // Collect: the award is credited at once, the next match loads after the wait.
        const std::uint64_t loads = scene.loadCount();
        auto* collect = points.transform().find("GetButton")->gameObject().getComponent<Button>();
        ASSERT_TRUE(collect->click());
        EXPECT_EQ(readStored(ctx->store, kPlayerScore), before + 3);
        EXPECT_EQ(table.coinText->text, std::to_string(before + 3));
        if (m + 1 < matches.size()) rivalCrowds = matches[m + 1].rivals;
        runSeconds(table.nextLevel + 0.1);
        EXPECT_EQ(scene.loadCount(), loads + 1);
    }

    // The reload after the third collect is the fourth match: it has started too.
    EXPECT_EQ(levelReports(),
              (std::vector<std::string>{
                  "analytics Level_Start0", "social fb_mobile_level_achieved0 Level_Start0",
                  "analytics Level_End1", "social fb_mobile_level_achieved1 Level_End1",
                  "analytics Level_Start1", "social fb_mobile_level_achieved1 Level_Start1",
                  "analytics Level_End2", "social fb_mobile_level_achieved2 Level_End2",
                  "analytics Level_Start2", "social fb_mobile_level_achieved2 Level_Start2",
                  "analytics Level_End3", "social fb_mobile_level_achieved3 Level_End3",
                  "analytics Level_Start3", "social fb_mobile_level_achieved3 Level_Start3"}));
    // What the next run of the game would find in the profile.
    Store stored;
    stored.open(profile.path());
    EXPECT_EQ(readStored(stored, kLevels), 4);
    EXPECT_EQ(readStored(stored, kPlayerScore), 9);
    EXPECT_EQ(readStored(ctx->store, kPlayerScore), 9);
}
