#pragma once
// The real game's arena as the level builder makes it (houses, the player's leader steered by
// the bot, five rival leaders with their controllers and state machines), every crowd topped up
// to its share of the total.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/bot_pilot.h"
#include "app/headless.h"
#include "level/level_builder.h"
#include "match/game_manager.h"
#include "opponents/ai.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/input/joystick.h"
#include "player/player_behaviour.h"
#include "rules/teams.h"
#include "world/spawn_manger.h"

namespace throng::bench {

constexpr float kFrame = 1.0f / 60.0f;

struct ArenaMatch {
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    LevelData level = loadLevelFile(defaultLevelFile());

    // total 0: the level's own starting crowds and its own clock.
    ArenaMatch(int total, std::uint64_t seed) {
        ctx->random.reseed(seed);
        if (total > 0) {
            level.matchSeconds = 100000; // the clock never ends a measurement
            level.playerSlots =
                std::max(level.playerSlots, total); // a slot for every member, whichever crowd wins
        }
        scene.setLevel(0, [this](Scene& s) {
            const BuiltLevel built = buildLevel(s, level);
            auto& bot = s.createObject("BotPilot").addComponent<BotPilot>();
            bot.stick = built.stick;
            bot.leader = &built.player->transform();
            bot.mapMin = level.mapMin;
            bot.mapMax = level.mapMax;
        });
        scene.loadNow(0);
        scene.tick(kFrame);
        GameManager& manager = *GameManager::instance;
        manager.GameStart();

        // Every team topped up to its share, member i at slot i (past the last slot, round again).
        SpawnManger& spawner = *scene.find(kSpawnManger)->getComponent<SpawnManger>();
        const int share = total / 6; // nothing to add for total 0
        auto topUp = [&](const std::string& tag, const std::vector<Ref<GameObject>>& slots,
                         const TextureRef& look) {
            for (int i = static_cast<int>(scene.countWithTag(tag)); i < share; ++i)
                spawner.SpawnAi(slots[static_cast<std::size_t>(i) % slots.size()].get(), look, tag);
        };
        PlayerBehaviour& player = *manager.playerAiControl;
        topUp(kPlayerTeam, player.followerTarget, player.myTexture);
        for (const auto& rival : manager.enemyControls)
            topUp(rival->teamTag, rival->followerTarget, rival->myTexture);
    }

    std::size_t members() const {
        std::size_t n = scene.countWithTag(kPlayerTeam);
        for (const auto& rival : GameManager::instance->enemyControls)
            n += scene.countWithTag(rival->teamTag);
        return n;
    }
};

} // namespace throng::bench
