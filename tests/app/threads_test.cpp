// A crowded match's step shared over worker threads plays the same match, bit for bit, as on
// one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/bot_pilot.h"
#include "app/run.h"
#include "crowd/follower.h"
#include "level/level_builder.h"
#include "match/game_manager.h"
#include "opponents/ai.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/core/state_hash.h"
#include "platform/core/worker_pool.h"
#include "platform/input/joystick.h"
#include "platform/nav/nav_agent.h"
#include "platform/physics/physics_world.h"
#include "player/player_behaviour.h"
#include "rules/teams.h"
#include "world/spawn_manger.h"

using namespace throng;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Played {
    std::uint64_t hash = 0;  // the game's own fingerprint
    std::uint64_t exact = 0; // every object's tag, activity and position and agents' velocities, to the bit
    std::size_t contacts = 0;
};

void mix(std::uint64_t& h, const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
}

// The arena with every team topped up to `perTeam` members, each with a slot, played by the
// bot for `frames` frames with the step shared over `threads` workers.
Played playCrowded(int threads, int perTeam, int frames) {
    auto ctx = Context::inMemory(3);
    ctx->workers = matchWorkers(threads);
    Scene scene(*ctx);
    LevelData level = loadLevelFile(defaultLevelFile());
    level.matchSeconds = 1000;
    level.playerSlots = std::max(level.playerSlots, perTeam);
    for (OpponentSetup& o : level.opponents) o.slots = std::max(o.slots, perTeam);
    scene.setLevel(0, [&](Scene& s) {
        const BuiltLevel built = buildLevel(s, level);
        addBotPilot(s, built, level);
    });
    scene.loadNow(0);
    scene.tick(kFrame);
    GameManager& manager = *GameManager::instance;
    manager.GameStart();
    SpawnManger& spawner = *scene.find(kSpawnManger)->getComponent<SpawnManger>();
    auto topUp = [&](const std::string& tag, const std::vector<Ref<GameObject>>& slots,
                     const TextureRef& look) {
        for (int i = static_cast<int>(scene.countWithTag(tag)); i < perTeam; ++i)
            spawner.SpawnAi(slots[static_cast<std::size_t>(i) % slots.size()].get(), look, tag);
    };
    topUp(kPlayerTeam, manager.playerAiControl->followerTarget, manager.playerAiControl->myTexture);
    for (const auto& rival : manager.enemyControls)
        topUp(rival->teamTag, rival->followerTarget, rival->myTexture);

    Played out;
    for (int f = 0; f < frames; ++f) {
        scene.tick(kFrame);
        out.contacts = std::max(out.contacts, PhysicsWorld::of(scene).contactCount());
    }
    out.hash = stateHash(scene);
    out.exact = 1469598103934665603ull;
    for (const auto& go : scene.objects()) {
        mix(out.exact, go->tag().data(), go->tag().size());
        const bool active = go->activeInHierarchy();
        mix(out.exact, &active, sizeof active);
        const Vec3 p = go->transform().position();
        mix(out.exact, &p, sizeof p);
        if (const auto* a = go->getComponent<NavMeshAgent>()) {
            const Vec3 v = a->velocity();
            mix(out.exact, &v, sizeof v);
        }
        if (const auto* f = go->getComponent<Follower>()) {
            mix(out.exact, &f->distance, sizeof f->distance);
            mix(out.exact, &f->involnerable, sizeof f->involnerable);
        }
    }
    return out;
}

TEST(MatchThreads, CrowdedMatchIsTheSameOnOneTwoFourAndEightThreads) {
    // 2 400 members: both the steering and the trigger search are shared out (from 256 and 512).
    const Played one = playCrowded(1, 400, 150);
    EXPECT_GT(one.contacts, 1000u); // crowds pressed together, so pairs and conversions happen
    for (int threads : {2, 4, 8}) {
        const Played many = playCrowded(threads, 400, 150);
        EXPECT_EQ(many.hash, one.hash) << threads << " threads";
        EXPECT_EQ(many.exact, one.exact) << threads << " threads";
    }
}

TEST(MatchThreads, LeadersShareTheirWalkOverLargeCrowdsWithTheSameResult) {
    // 1 100 a team: each leader's walk over its members is shared out too (from 384), and the grid
    // placing of the steering (from 1 024).
    const Played one = playCrowded(1, 1100, 40);
    for (int threads : {3, 8}) {
        const Played many = playCrowded(threads, 1100, 40);
        EXPECT_EQ(many.hash, one.hash) << threads << " threads";
        EXPECT_EQ(many.exact, one.exact) << threads << " threads";
    }
}

TEST(MatchThreads, MembersShareTheirOwnStepsOverAVeryLargeCrowdWithTheSameResult) {
    // 1 400 a team, 8 400 in all: the members' own steps go as one run, shared out (from 8 192).
    const Played one = playCrowded(1, 1400, 12);
    const Played many = playCrowded(4, 1400, 12);
    EXPECT_EQ(many.hash, one.hash);
    EXPECT_EQ(many.exact, one.exact);
}

TEST(MatchThreads, PoolCutsEveryRangeOnceInOrder) {
    WorkerPool pool(4);
    for (std::size_t n : {0u, 1u, 3u, 4u, 5u, 1000u}) {
        std::vector<int> owner(n, -1);
        pool.run(n, [&](int worker, std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) owner[i] = worker;
        });
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_GE(owner[i], 0) << n;
            if (i > 0) { // contiguous pieces in worker order
                EXPECT_GE(owner[i], owner[i - 1]) << n;
            }
        }
    }
}

TEST(MatchThreads, PoolHandsOutEveryBlockOnce) {
    WorkerPool pool(4);
    for (std::size_t n : {0u, 1u, 255u, 256u, 257u, 5000u}) {
        std::vector<int> seen(n, 0);
        std::vector<std::size_t> perWorker(4, 0);
        pool.runBlocks(n, 256, [&](int worker, std::size_t begin, std::size_t end) {
            ASSERT_LE(end - begin, 256u);
            for (std::size_t i = begin; i < end; ++i) ++seen[i];
            perWorker[static_cast<std::size_t>(worker)] += end - begin;
        });
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(seen[i], 1) << n << " " << i;
        EXPECT_EQ(perWorker[0] + perWorker[1] + perWorker[2] + perWorker[3], n);
    }
}

} // namespace
