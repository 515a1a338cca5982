#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/worker_pool.h"
#include "platform/physics/trigger_grid.h"

using namespace throng;

namespace {

// The lane widths the search has here: four, and eight where the processor has AVX. Each
// test runs both and leaves the grid's own choice after it.
struct EachLaneWidth {
    std::vector<bool> wide{false};
    EachLaneWidth() {
        if (TriggerGrid::wideLanesSupported()) wide.push_back(true);
    }
    ~EachLaneWidth() { TriggerGrid::setWideLanes(true); }
};

ColliderProxy round(float x, float z, float r, std::uint64_t object, int layer, bool trigger,
                    float lift = 0.0f) {
    ColliderProxy p;
    p.setRound(x, z, lift, 1.0f + lift, r);
    p.objectId = object, p.layer = static_cast<std::int16_t>(layer), p.trigger = trigger;
    return p;
}

ColliderProxy box(float x, float z, float hx, float hz, std::uint64_t object, int layer, bool trigger) {
    ColliderProxy p;
    p.setBox(Vec3(x - hx, 0.0f, z - hz), Vec3(x + hx, 3.0f, z + hz));
    p.objectId = object, p.layer = static_cast<std::int16_t>(layer), p.trigger = trigger;
    return p;
}

using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// What a test of every pair finds: one of the two a trigger, of different objects, layers that
// meet, bounds and shapes that overlap; in creation order.
Pairs everyPairTest(const std::vector<ColliderProxy>& proxies, const std::uint32_t* masks) {
    Pairs expected;
    for (std::uint32_t i = 0; i < proxies.size(); ++i)
        for (std::uint32_t j = i + 1; j < proxies.size(); ++j) {
            const ColliderProxy &a = proxies[i], &b = proxies[j];
            if ((!a.trigger && !b.trigger) || a.objectId == b.objectId) continue;
            if (!(masks[a.layer] & (1u << b.layer))) continue;
            if (boundsOverlap(a, b) && shapesOverlap(a, b)) expected.emplace_back(i, j);
        }
    return expected;
}

// The grid's pairs at every lane width, on one thread and shared over `pool`, against `expected`.
// `found` and `shared` may hold an earlier step's pairs: the grid writes over them.
void expectGridFinds(TriggerGrid& grid, const std::vector<ColliderProxy>& proxies, const std::uint32_t* masks,
                     WorkerPool& pool, const EachLaneWidth& lanes, const Pairs& expected, Pairs& found,
                     Pairs& shared, const std::string& where) {
    for (const bool wide : lanes.wide) {
        TriggerGrid::setWideLanes(wide);
        grid.findPairs(proxies, masks, found);
        ASSERT_EQ(found, expected) << where << ", wide " << wide;
        grid.findPairs(proxies, masks, shared, &pool);
        ASSERT_EQ(shared, expected) << where << ", shared, wide " << wide;
    }
}

// Crowds of small spheres and boxes among many wide house volumes (boxes and capsules wider than
// a cell, some touching exactly; now and then far wider ones, or one far off), with layers that
// ignore each other: the grid,
// on one thread and shared over workers, finds exactly the pairs a test of every pair finds.
TEST(TriggerGrid, FindsThePairsEveryPairTestFinds) {
    std::mt19937 rng(7);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::uint32_t masks[32];
    for (auto& m : masks) m = ~0u;
    masks[3] &= ~(1u << 4), masks[4] &= ~(1u << 3);
    WorkerPool pool(3);
    const EachLaneWidth lanes;
    for (int round_ = 0; round_ < 40; ++round_) {
        std::vector<ColliderProxy> proxies;
        const float side = uni(5.0f, 60.0f);
        const int smalls = pick(0, 1500), wides = pick(0, 300);
        for (int i = 0; i < smalls; ++i) {
            const auto object = static_cast<std::uint64_t>(i / 2);
            const float x = uni(-side, side), z = uni(-side, side);
            // Mostly crowd members; among them small boxes and spheres raised off the ground
            // (some just over the others' tops), so every mix of shapes meets in the grid.
            const int kind = pick(0, 9);
            if (kind == 0) {
                proxies.push_back(
                    box(x, z, uni(0.05f, 0.55f), uni(0.05f, 0.55f), object, pick(2, 4), pick(0, 1)));
            } else {
                const float r = kind == 1 ? uni(0.1f, 0.55f) : 0.55f;
                const int layer = pick(2, 4);
                const bool trigger = pick(0, 3) != 0;
                const float lift = kind == 2 ? std::round(uni(0.0f, 3.0f) * 4.0f) / 4.0f : 0.0f;
                proxies.push_back(round(x, z, r, object, layer, trigger, lift));
            }
        }
        for (int i = 0; i < wides; ++i) {
            // On a coarse lattice, so wide volumes often meet edge to edge.
            const float x = std::round(uni(-side, side)), z = std::round(uni(-side, side));
            const auto object = static_cast<std::uint64_t>(100000 + i);
            proxies.push_back(
                pick(0, 1) ? box(x, z, static_cast<float>(pick(1, 3)), 1.0f, object, pick(2, 4), pick(0, 1))
                           : round(x, z, uni(1.0f, 4.0f), object, pick(2, 4), pick(0, 1)));
        }
        // Some rounds with volumes over very many coarse cells, and some with one far off, which
        // leaves the coarse lists out: those look their partners up in the fine grid.
        if (round_ % 4 == 2)
            for (int i = 0; i < 3; ++i)
                proxies.push_back(box(uni(-side, side), uni(-side, side), uni(20.0f, 60.0f),
                                      uni(20.0f, 60.0f), 200000 + static_cast<std::uint64_t>(i), pick(2, 4),
                                      pick(0, 1)));
        if (round_ % 4 == 3) proxies.push_back(round(1.0e5f, 0.0f, 2.0f, 300000, 2, true));
        TriggerGrid grid;
        grid.setCellSize(1.1f);
        // Twice over the same grid: the second time the wide volumes have moved a little, as
        // the grid keeps their order from the step before.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                for (ColliderProxy& p : proxies)
                    if (p.max().x - p.min().x > 2.0f) {
                        const float dx = uni(-3.0f, 3.0f);
                        p.shape[0] += dx;                 // x of a round one, the least x of a box
                        if (!p.round()) p.shape[3] += dx; // and its greatest
                    }
            Pairs found, shared;
            expectGridFinds(grid, proxies, masks, pool, lanes, everyPairTest(proxies, masks), found, shared,
                            "round " + std::to_string(round_) + ", pass " + std::to_string(pass));
            if (HasFatalFailure()) return;
        }
    }
}

// Crowds walking over many steps, with piles far denser than a crowd stands (a hundred members
// on one spot, so one member meets more partners than the search notes at a time), members
// joining and leaving between steps, and a few wide volumes: every step, on one thread and
// shared, the grid finds exactly the pairs a test of every pair finds.
TEST(TriggerGrid, FindsThePairsOfMovingCrowdsStepByStep) {
    std::mt19937 rng(11);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::uint32_t masks[32];
    for (auto& m : masks) m = ~0u;
    masks[2] &= ~(1u << 4), masks[4] &= ~(1u << 2);
    WorkerPool pool(4);
    const EachLaneWidth lanes;
    struct Walker {
        ColliderProxy p;
        float vx, vz;
    };
    for (int run = 0; run < 4; ++run) {
        std::vector<Walker> walkers;
        const float side = run == 0 ? 4.0f : uni(8.0f, 40.0f);
        auto spawn = [&](float x, float z) {
            const int kind = pick(0, 7);
            const auto object = static_cast<std::uint64_t>(pick(0, 1 << 20));
            Walker w{kind == 0
                         ? box(x, z, uni(0.05f, 0.5f), uni(0.05f, 0.5f), object, pick(2, 4), pick(0, 3) != 0)
                         : round(x, z, kind == 1 ? uni(0.1f, 0.55f) : 0.55f, object, pick(2, 4),
                                 pick(0, 5) != 0, kind == 2 ? uni(0.0f, 1.5f) : 0.0f),
                     uni(-0.12f, 0.12f), uni(-0.12f, 0.12f)};
            walkers.push_back(w);
        };
        for (int i = 0; i < 600; ++i) spawn(uni(-side, side), uni(-side, side));
        for (int i = 0; i < 120; ++i) spawn(uni(-0.2f, 0.2f), uni(-0.2f, 0.2f)); // a pile
        for (int i = 0; i < 6; ++i) {
            const auto object = static_cast<std::uint64_t>(2000000 + i);
            walkers.push_back({pick(0, 1)
                                   ? box(uni(-side, side), uni(-side, side), 2.0f, 1.5f, object, 3, true)
                                   : round(uni(-side, side), uni(-side, side), 2.5f, object, 3, true),
                               0.0f, 0.0f});
        }
        TriggerGrid grid;
        grid.setCellSize(1.1f);
        Pairs found, shared; // kept from step to step, as the physics world keeps its lists
        for (int step = 0; step < 60; ++step) {
            for (Walker& w : walkers) {
                w.p.shape[0] += w.vx, w.p.shape[1] += w.p.round() ? w.vz : 0.0f;
                if (!w.p.round()) w.p.shape[3] += w.vx, w.p.shape[2] += w.vz, w.p.shape[5] += w.vz;
            }
            // Some leave and some join, so places shift as colliders come and go.
            for (int i = pick(0, 8); i > 0 && !walkers.empty(); --i)
                walkers.erase(walkers.begin() + pick(0, static_cast<int>(walkers.size()) - 1));
            for (int i = pick(0, 8); i > 0; --i) spawn(uni(-side, side), uni(-side, side));
            std::vector<ColliderProxy> proxies;
            for (const Walker& w : walkers) proxies.push_back(w.p);
            expectGridFinds(grid, proxies, masks, pool, lanes, everyPairTest(proxies, masks), found, shared,
                            "run " + std::to_string(run) + ", step " + std::to_string(step));
            if (HasFatalFailure()) return;
        }
    }
}

// A proxy's bounds are finite exactly when each of min() and max() is: round shapes and boxes
// with every field in turn set to values that overflow the sums, are infinite or not a number.
TEST(ColliderProxy, BoundsAreFiniteExactlyWhenMinAndMaxAre) {
    auto finite = [](const Vec3& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    const float odd[] = {0.0f,
                         -2.5f,
                         3.0e38f,
                         -3.0e38f,
                         std::numeric_limits<float>::max(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN(),
                         1.0e-40f};
    for (int kind = 0; kind < 2; ++kind)
        for (int field = 0; field < 6; ++field)
            for (const float a : odd)
                for (const float r : {0.5f, 1.0e38f, std::numeric_limits<float>::infinity()}) {
                    ColliderProxy p;
                    if (kind == 0)
                        p.setRound(1.0f, 2.0f, 0.0f, 1.5f, r);
                    else
                        p.setBox(Vec3(-1.0f, 0.0f, -2.0f), Vec3(1.0f, r, 2.0f));
                    p.shape[field] = a;
                    if (kind == 0 && field == 5) p.shape[5] = 0.0f; // a round shape's spare field
                    EXPECT_EQ(p.boundsFinite(), finite(p.min()) && finite(p.max()))
                        << "kind " << kind << ", field " << field << ", value " << a << ", r " << r;
                }
}

} // namespace
