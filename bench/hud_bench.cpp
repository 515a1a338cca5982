// What the scoreboard and the screen pointers cost: a leaderboard refresh (four a second), the
// pointer pass (every frame) and the one-off build of the results table at the match's end.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "hud/high_score_table.h"
#include "hud/hud_builder.h"
#include "hud/in_game_score_list.h"
#include "hud/off_screen_indicator.h"
#include "opponents/ai.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "player/player_behaviour.h"
#include "rules/teams.h"

using namespace throng;

namespace {

constexpr std::array<const char*, 5> kLeaders{kAiRed, kAiYellow, kAiGreen, kAiBlack, kAiPink};
constexpr std::array<const char*, 6> kTags{kRedTeam,   kYellowTeam, kGreenTeam,
                                           kBlackTeam, kPinkTeam,   kPlayerTeam};

// Five rivals around the player (some in view, some not) and the HUD built over them; each
// team gets `members` tagged crowd members.
struct HudScene {
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    BuiltHud hud;
    GameObject* points = nullptr;

    explicit HudScene(int members) {
        GameObject& canvas = scene.createObject("HudCanvas");
        GameObject& board = scene.createObject("Leaderboard", &canvas.transform());
        points = &scene.createObject("PointsTable", &canvas.transform());
        points->setActive(false);
        GameObject& player = scene.createObject(kOurPlayer);
        player.addComponent<PlayerBehaviour>().setEnabled(false);
        player.getComponent<PlayerBehaviour>()->crown = &scene.createObject("Crown", &player.transform());
        HudSite site{&canvas.transform(), &board, points, &player, {}};
        for (std::size_t i = 0; i < kLeaders.size(); ++i) {
            GameObject& leader = scene.createObject(kLeaders[i]);
            leader.transform().setPosition(
                {-40.0f + 20.0f * static_cast<float>(i), 0.0f, 10.0f * static_cast<float>(i)});
            Ai& ai = leader.addComponent<Ai>();
            ai.setEnabled(false);
            ai.crowd = 3 + static_cast<int>(i) * 4;
            site.opponents.push_back(&ai);
        }
        for (const char* tag : kTags)
            for (int m = 0; m < members; ++m) scene.createObject("Member").setTag(tag);
        hud = buildHud(scene, site);
        scene.birth();
        scene.tick(1.0f / 60.0f);
    }
};

void BM_LeaderboardRefresh(benchmark::State& state) {
    HudScene s(0);
    for (auto _ : state) {
        s.hud.leaderboard->AllScores();
        benchmark::DoNotOptimize(s.hud.leaderboard->highestScore);
    }
}
BENCHMARK(BM_LeaderboardRefresh)->Unit(benchmark::kMicrosecond);

// The pointer pass over the five rivals, plus `extra` further markers.
void BM_PointerPass(benchmark::State& state) {
    HudScene s(0);
    for (int i = 0; i < state.range(0); ++i) {
        GameObject& extra = s.scene.createObject("Marker");
        extra.transform().setPosition(
            {static_cast<float>(i % 40) - 20.0f, 0.0f, static_cast<float>(i / 40) * 5.0f});
        extra.addComponent<Target>();
    }
    s.scene.birth();
    s.scene.tick(1.0f / 60.0f);
    for (auto _ : state) s.hud.indicators->lateUpdate();
    state.SetItemsProcessed(state.iterations() *
                            static_cast<std::int64_t>(s.hud.indicators->targets().size()));
}
BENCHMARK(BM_PointerPass)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

// The end-of-match build: count and take out every crowd, rank, copy eight rows.
void BM_ResultsTableBuild(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto s = std::make_unique<HudScene>(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        s->points->setActive(true);
        benchmark::DoNotOptimize(s->hud.results->award());
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ResultsTableBuild)->Arg(40)->Arg(400)->Unit(benchmark::kMicrosecond);

} // namespace
