// Bot matches of the shipped arena with its five real rivals, watched frame by frame: what the
// game shows and what the run reports must match what happened in the match.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/match_observer.h"
#include "app/pilot.h"
#include "crowd/follower.h"
#include "houses/enemy_capture.h"
#include "houses/house_owner.h"
#include "houses/player_capture.h"
#include "level/level_builder.h"
#include "match/counter.h"
#include "match/game_manager.h"
#include "opponents/ai.h"
#include "platform/anim/animator.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/render_model/renderers.h"
#include "rules/teams.h"

using namespace throng;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// What a house shows of its owner: the owner itself, the clock's colours and every texture.
struct HouseLook {
    std::string owner;
    Color clock, hula;
    std::vector<const void*> textures;
    bool operator==(const HouseLook&) const = default;
};

HouseLook lookOf(const GameObject& house) {
    HouseLook look;
    look.owner = std::string(houseOwner(house));
    const auto* pc = house.getComponent<PlayerCapture>();
    if (const Image* i = pc->clockColor.get()) look.clock = i->color;
    if (const Image* i = pc->hulaColor.get()) look.hula = i->color;
    for (const Ref<MeshRenderer>* r :
         {&pc->selectionGround, &pc->house1, &pc->house2, &pc->mrS1, &pc->mrS2, &pc->mrS2b, &pc->mrS3})
        look.textures.push_back(r->get() ? r->get()->material().mainTexture.get() : nullptr);
    return look;
}

struct Truth {
    bool ended = false;
    int eliminatedInPlay = 0;
    int killMessagesInPlay = 0;     // shown for rivals eliminated during play
    int falseKillMessages = 0;      // shown at the results for a rival still in play at the end
    int housesChangedAtResults = 0; // owner, clock colour or texture changed once the table showed
    bool doneAtResults = false;     // the end watch's "done" with a rival still in play
    int completed = 0;              // captures that completed (the house's own "Captured" trigger)
    int completedToNobody = 0;      // ... after which the house belonged to nobody
    int ownedByTheEliminated = 0;   // house-frames owned by a rival out of play for two frames
    int summaryCaptures = 0;        // what the run reports
    double longestCoolDown = 0.0;   // seconds a member stayed converted
    double allowedCoolDown = 0.0;   // its convertTime plus one frame
    int conversions = 0;
};

Truth play(std::uint64_t seed) {
    GameManager::score = 0;
    GameManager::cAmount = 0;
    auto ctx = Context::inMemory(seed);
    Scene scene(*ctx);
    const LevelData level = loadLevelFile(defaultLevelFile());
    scene.setLevel(0, [&](Scene& s) {
        const BuiltLevel built = buildLevel(s, level);
        addPilot(s, built, level, 1, true, seed, nullptr);
    });
    scene.loadNow(0);
    const std::uint64_t loads = scene.loadCount();
    MatchObserver watch(level, 1, seed);

    Truth truth;
    std::vector<Ai*> rivals;
    std::vector<GameObject*> houses;
    std::map<const Follower*, double> coolingSince;
    std::map<const GameObject*, HouseLook> beforeResults;
    std::map<const Ai*, int> outFor; // frames a rival leader has been out of play
    std::set<const Ai*> outBeforeResults;
    double resultsAt = -1.0;
    const double limit = level.matchSeconds + 40.0;

    while (scene.time().time < limit && scene.loadCount() == loads) {
        scene.tick(kFrame);
        if (scene.loadCount() != loads) break;
        watch.frame(scene);
        const double now = scene.time().time;
        if (rivals.empty() && GameManager::instance) {
            for (const auto& r : GameManager::instance->enemyControls) rivals.push_back(r.get());
            for (GameObject* h : scene.findWithTag(kCheckPoints)) houses.push_back(h);
        }
        const Counter* clock = GameManager::instance ? GameManager::instance->gameClock.get() : nullptr;
        const bool results = clock && clock->ended();

        if (results && resultsAt < 0.0) {
            // The table was built at the end of this frame: from here on, the results screen.
            resultsAt = now;
            truth.ended = true;
            truth.doneAtResults = ctx->log.count("done") > 0 && outBeforeResults.size() < rivals.size();
            for (GameObject* h : houses) beforeResults[h] = lookOf(*h);
        }
        if (!results) {
            // Every frame of play: the cool-downs, the completions and who owns what.
            for (const auto& go : scene.objects()) {
                const Follower* f = go->getComponent<Follower>();
                if (!f) continue;
                if (!go->activeInHierarchy() || !f->converted) {
                    coolingSince.erase(f);
                    continue;
                }
                auto [it, fresh] = coolingSince.try_emplace(f, now);
                if (fresh) ++truth.conversions;
                if (now - it->second > truth.longestCoolDown) {
                    truth.longestCoolDown = now - it->second;
                    truth.allowedCoolDown = f->convertTime + kFrame;
                }
            }
            for (GameObject* h : houses) {
                Animator* anim = h->getComponent<PlayerCapture>()->houseAnim.get();
                if (anim && anim->isTriggerSet(kCapturedTrigger)) {
                    anim->resetTrigger(kCapturedTrigger);
                    ++truth.completed;
                    if (houseOwner(*h).empty()) ++truth.completedToNobody;
                }
                const std::string_view owner = houseOwner(*h);
                for (const Ai* r : rivals)
                    if (r->teamTag == owner && outFor[r] >= 2) ++truth.ownedByTheEliminated;
                beforeResults[h] = lookOf(*h);
            }
            for (const Ai* r : rivals) {
                if (r->gameObject().activeInHierarchy()) {
                    outFor[r] = 0;
                    continue;
                }
                if (++outFor[r] == 1) {
                    ++truth.eliminatedInPlay;
                    outBeforeResults.insert(r);
                    if (r->killMessage && r->killMessage->gameObject().activeSelf())
                        ++truth.killMessagesInPlay;
                }
            }
            continue;
        }
        // The results screen, for a second: nothing about the rivals or the houses changes.
        if (now - resultsAt > 1.0) break;
    }

    for (const Ai* r : rivals) {
        const bool shown = r->killMessage && r->killMessage->gameObject().activeSelf();
        if (shown && !outBeforeResults.contains(r)) ++truth.falseKillMessages;
    }
    for (GameObject* h : houses)
        if (!(lookOf(*h) == beforeResults[h])) ++truth.housesChangedAtResults;
    for (const auto& [team, n] : watch.summary(ctx->store).captures) truth.summaryCaptures += n;
    return truth;
}

// The run's summary and chart go by the capture state: a house a fleeing rival painted is not
// captured, a completed capture is, once, whatever colour the house shows.
TEST(TruthfulMatch, TheSummaryReadsOwnersAndCapturesFromTheCaptureState) {
    GameManager::score = 0;
    GameManager::cAmount = 0;
    auto ctx = Context::inMemory(3);
    Scene scene(*ctx);
    const LevelData level = loadLevelFile(defaultLevelFile());
    scene.setLevel(0, [&](Scene& s) { buildLevel(s, level); });
    scene.loadNow(0);
    scene.tick(kFrame);
    MatchObserver watch(level, 1, 3);
    watch.frame(scene);
    GameObject& house = *scene.findWithTag(kCheckPoints).front();
    const auto ownerInSummary = [&] {
        for (const auto& [name, owner] : watch.summary(ctx->store).houses)
            if (name == house.name()) return owner.value_or("nobody");
        return std::string("missing");
    };

    // Painted in red's colour by a fleeing rival: nobody's, and no capture.
    house.getComponent<MeshRenderer>()->material().color = level.opponents[0].color.toColor();
    watch.frame(scene);
    EXPECT_EQ(ownerInSummary(), "nobody");
    EXPECT_TRUE(watch.summary(ctx->store).captures.empty());
    EXPECT_TRUE(watch.timeline().marks.empty());

    // Red's capture completes and the house is red's, though it still shows red's paint only.
    auto* rival = house.getComponent<EnemyCapture>();
    rival->tagOfChar = kRedTeam;
    ++rival->completedCaptures;
    watch.frame(scene);
    EXPECT_EQ(ownerInSummary(), kRedTeam);
    // Then the player's, and the house keeps red's colour: the player's all the same.
    auto* player = house.getComponent<PlayerCapture>();
    player->Captured = true;
    rival->tagOfChar.clear();
    ++player->completedCaptures;
    watch.frame(scene);
    watch.frame(scene);
    EXPECT_EQ(ownerInSummary(), kPlayerTeam);
    const MatchSummary summary = watch.summary(ctx->store);
    EXPECT_EQ(summary.captures, (std::vector<std::pair<std::string, int>>{{kRedTeam, 1}, {kPlayerTeam, 1}}));
    EXPECT_EQ(watch.timeline().marks.size(), 2u);
    EXPECT_EQ(watch.playerHouses(), 1);
}

TEST(TruthfulMatch, TwentyBotSeedsShowAndReportWhatHappened) {
    constexpr int kSeeds = 20;
    std::vector<Truth> truths(kSeeds);
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int j = 0; j < 4; ++j)
        workers.emplace_back([&] {
            for (int i = next++; i < kSeeds; i = next++) truths[static_cast<std::size_t>(i)] = play(i + 1);
        });
    for (std::thread& w : workers) w.join();

    int eliminated = 0, messages = 0, completed = 0, conversions = 0;
    for (int i = 0; i < kSeeds; ++i) {
        const Truth& t = truths[static_cast<std::size_t>(i)];
        SCOPED_TRACE("seed " + std::to_string(i + 1));
        std::printf("seed %2d: %2d captures completed (%2d reported, %d to nobody), %d eliminated in play "
                    "(%d announced), at the results %d false kill messages and %d houses changed, "
                    "%4d conversions, longest cool-down %.3f s of %.3f s\n",
                    i + 1, t.completed, t.summaryCaptures, t.completedToNobody, t.eliminatedInPlay,
                    t.killMessagesInPlay, t.falseKillMessages, t.housesChangedAtResults, t.conversions,
                    t.longestCoolDown, t.allowedCoolDown);
        EXPECT_TRUE(t.ended);
        EXPECT_EQ(t.falseKillMessages, 0);
        EXPECT_EQ(t.housesChangedAtResults, 0);
        EXPECT_FALSE(t.doneAtResults);
        EXPECT_EQ(t.completedToNobody, 0);
        EXPECT_EQ(t.ownedByTheEliminated, 0);
        EXPECT_EQ(t.summaryCaptures, t.completed);
        EXPECT_LE(t.longestCoolDown, t.allowedCoolDown + 1e-6);
        eliminated += t.eliminatedInPlay;
        messages += t.killMessagesInPlay;
        completed += t.completed;
        conversions += t.conversions;
    }
    // The seeds play real matches: captures, conversions and eliminations, each announced.
    EXPECT_GT(completed, 0);
    EXPECT_GT(conversions, 0);
    EXPECT_GT(eliminated, 0);
    EXPECT_EQ(messages, eliminated);
}

} // namespace
