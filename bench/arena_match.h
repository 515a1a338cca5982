#pragma once
// The real game's arena as the level builder makes it (houses, the player's leader steered by
// the bot, five rival leaders with their controllers and state machines), every crowd topped
// up to its share of the total with a formation slot for each member, so no member stands still.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#include "app/bot_pilot.h"
#include "app/run.h"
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

inline constexpr float kFrame = 1.0f / 60.0f;

// Resident set of this process, in bytes (0 where /proc is missing).
inline double residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * 4096.0;
}

// Bytes the heap has handed out and not had back.
inline double heapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

struct ArenaMatch {
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    LevelData level;
    std::size_t unslotted = 0; // members past their leader's last slot (they would stand still)

    // total 0: the level's own starting crowds, slots and clock.
    // threads > 1: the step's steering and trigger search shared over that many workers.
    ArenaMatch(int total, std::uint64_t seed, int threads = 1,
               const std::filesystem::path& file = defaultLevelFile())
        : level(loadLevelFile(file)) {
        ctx->random.reseed(seed);
        ctx->workers = matchWorkers(threads);
        const int share = total / 6; // nothing to add for total 0
        if (total > 0) {
            level.matchSeconds = 100000; // the clock never ends a measurement
            // A slot for every member: the player's crowd may grow to the whole total, each
            // rival's to its share.
            level.playerSlots = std::max(level.playerSlots, total);
            for (OpponentSetup& o : level.opponents) o.slots = std::max(o.slots, share);
        }
        scene.setLevel(0, [this](Scene& s) {
            const BuiltLevel built = buildLevel(s, level);
            addBotPilot(s, built, level);
        });
        scene.loadNow(0);
        scene.tick(kFrame);
        GameManager& manager = *GameManager::instance;
        manager.GameStart();

        // Every team topped up to its share, member i at slot i.
        SpawnManger& spawner = *scene.find(kSpawnManger)->getComponent<SpawnManger>();
        auto topUp = [&](const std::string& tag, const std::vector<Ref<GameObject>>& slots,
                         const TextureRef& look) {
            for (int i = static_cast<int>(scene.countWithTag(tag)); i < share; ++i)
                spawner.SpawnAi(slots[static_cast<std::size_t>(i) % slots.size()].get(), look, tag);
            const std::size_t n = scene.countWithTag(tag);
            unslotted += n > slots.size() ? n - slots.size() : 0;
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
