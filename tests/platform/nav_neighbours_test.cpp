// The follow steering's neighbour sums come out, to the bit, as a plain walk of the grid's
// window gives them: every item of the window's cells (an item in several cells once, in the
// first cell its square and the window share; the items too large for cells after them) met
// in (row, column, item) order, one pair at a time. Random crowds with clumps, members stacked
// on one spot, large members, small, large and huge obstacle circles, and clusters of more
// circles than a member keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "platform/nav/nav_near_filter.h"
#include "platform/nav/nav_world_impl.h"

using namespace throng;

namespace {

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Met {
    int stacked = 0, spans = 0, circles = 0, allCircles = 0, wide = 0;
};

// The old walk, written out: which items a member meets, in which order, and what each gives.
NearSums referenceSums(const NavMeshWorld::Impl& m, std::size_t i, float ownX, float ownZ, Met& met) {
    const NavMeshWorld::Impl::Grid& g = m.grid;
    const std::size_t n = m.agents.size(), items = n + m.circles.size();
    const float ri = m.rad[i];
    const float reach = ri + g.small + kLook, inv = 1.0f / g.cell;
    auto col = [&](float x) { return std::clamp(static_cast<int>((x - g.minX) * inv), 0, g.nx - 1); };
    auto row = [&](float z) { return std::clamp(static_cast<int>((z - g.minZ) * inv), 0, g.nz - 1); };
    const int x0 = col(m.px[i] - reach), x1 = col(m.px[i] + reach);
    const int z0 = row(m.pz[i] - reach), z1 = row(m.pz[i] + reach);
    std::vector<std::tuple<int, int, std::size_t>> meet; // row, column, item
    for (std::size_t j = 0; j < items; ++j) {
        const float r = m.rad[j];
        if (r < 0.0f || std::find(g.wide.begin(), g.wide.end(), static_cast<int>(j)) != g.wide.end())
            continue;
        if (r <= 0.5f * g.cell) {
            const int cx = col(m.px[j]), cz = row(m.pz[j]);
            if (j != i && cx >= x0 && cx <= x1 && cz >= z0 && cz <= z1) meet.emplace_back(cz, cx, j);
            continue;
        }
        // In several cells (a large member meets itself too, as the grid has always had it).
        const int sx0 = std::max(x0, col(m.px[j] - r)), sx1 = std::min(x1, col(m.px[j] + r));
        const int sz0 = std::max(z0, row(m.pz[j] - r)), sz1 = std::min(z1, row(m.pz[j] + r));
        if (sx0 <= sx1 && sz0 <= sz1) {
            meet.emplace_back(sz0, sx0, j);
            ++met.spans;
        }
    }
    std::sort(meet.begin(), meet.end());
    for (int w : g.wide)
        if (static_cast<std::size_t>(w) != i) meet.emplace_back(z1 + 1, 0, static_cast<std::size_t>(w));
    met.wide += !g.wide.empty();

    NearSums s;
    for (const auto& [cz, cx, j] : meet) {
        const bool circle = j >= n;
        const float minD = ri + m.rad[j];
        const float dx = m.px[i] - m.px[j], dz = m.pz[i] - m.pz[j];
        const float d2 = dx * dx + dz * dz;
        if (circle) {
            ++met.circles;
            if (s.circleCount < kNearCircles)
                s.circles[s.circleCount++] = static_cast<int>(j - n);
            else
                s.allCircles = true;
        }
        if (!nearOne(m.px[j], m.pz[j], m.rad[j], m.px[i], m.pz[i], ri, kLook)) continue;
        if (!circle && d2 < minD * minD) {
            const float share = nearShare(m.movable[i], m.movable[j]);
            if (d2 < kStacked) {
                ++met.stacked;
                const float ang =
                    (i < j ? 0.0f : 3.14159265f) + static_cast<float>(std::min(i, j) % 16) * 0.3927f;
                s.cx += std::cos(ang) * minD * share;
                s.cz += std::sin(ang) * minD * share;
                continue;
            }
            nearPush(dx, dz, d2, minD, share, s.cx, s.cz);
        }
        nearSide(dx, dz, d2, minD, (circle ? ownX : m.vx[i]) - m.vx[j], (circle ? ownZ : m.vz[i]) - m.vz[j],
                 s.sx, s.sz);
    }
    met.allCircles += s.allCircles;
    return s;
}

TEST(NavNeighbours, SumsAreThoseOfThePlainWalkInItsOrder) {
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), spread(-1.0f, 1.0f);
    Met met;
    for (int crowd = 0; crowd < 24; ++crowd) {
        NavMeshWorld::Impl m;
        const std::size_t n = 40 + rng() % 400;
        std::vector<NavCircle> circles;
        // A few clumps in a sparse arena, so that cells come out coarse beside dense crowds.
        const float arena = 20.0f + 60.0f * unit(rng);
        float clumps[4][2];
        for (auto& c : clumps) c[0] = spread(rng) * arena, c[1] = spread(rng) * arena;
        m.agents.assign(n, nullptr);
        m.px.resize(n);
        m.pz.resize(n);
        m.vx.resize(n);
        m.vz.resize(n);
        m.rad.resize(n);
        m.movable.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto* c = clumps[rng() % 4];
            const float size = 2.0f + 6.0f * unit(rng);
            m.px[i] = c[0] + spread(rng) * size;
            m.pz[i] = c[1] + spread(rng) * size;
            const int kind = static_cast<int>(rng() % 16);
            if (kind == 0 && i > 0) { // on another member's spot
                const std::size_t o = rng() % i;
                m.px[i] = m.px[o];
                m.pz[i] = m.pz[o];
            }
            m.vx[i] = spread(rng) * 4.0f;
            m.vz[i] = spread(rng) * 4.0f;
            m.rad[i] = kind == 1 ? 1.5f + 2.0f * unit(rng) : kind == 2 ? -1.0f : 0.2f + 0.4f * unit(rng);
            m.movable[i] = static_cast<unsigned char>(rng() % 3);
        }
        const int smallCircles = static_cast<int>(rng() % 30);
        for (int k = 0; k < smallCircles; ++k) {
            // Some heaped round one clump, more than a member keeps.
            const auto* c = clumps[k % 2 == 0 ? 0 : rng() % 4];
            circles.push_back(
                {c[0] + spread(rng) * 3.0f, c[1] + spread(rng) * 3.0f, 0.2f + 0.3f * unit(rng)});
        }
        for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
            const auto* c = clumps[rng() % 4];
            circles.push_back(
                {c[0] + spread(rng) * 5.0f, c[1] + spread(rng) * 5.0f, 1.0f + 5.0f * unit(rng)});
        }
        if (crowd % 4 == 0) circles.push_back({spread(rng) * arena, spread(rng) * arena, 4.0f * arena});
        m.circles = circles;
        const std::size_t items = n + circles.size();
        for (std::vector<float>* v : {&m.px, &m.pz, &m.vx, &m.vz, &m.rad}) v->resize(items);
        m.buildGrid();

        for (std::size_t i = 0; i < n; ++i) {
            if (m.rad[i] < 0.0f) continue;
            const float ownX = spread(rng) * 3.0f, ownZ = spread(rng) * 3.0f;
            const NearSums want = referenceSums(m, i, ownX, ownZ, met);
            for (bool wide : {false, true}) {
                if (wide && !nearWideSupported()) continue;
                std::size_t candidates = 0;
                const NearSums got = m.nearSums(i, ownX, ownZ, candidates, wide);
                ASSERT_TRUE(sameBits(got.cx, want.cx) && sameBits(got.cz, want.cz))
                    << "crowd " << crowd << " member " << i << " wide " << wide;
                ASSERT_TRUE(sameBits(got.sx, want.sx) && sameBits(got.sz, want.sz))
                    << "crowd " << crowd << " member " << i << " wide " << wide;
                ASSERT_EQ(got.circleCount, want.circleCount) << crowd << " " << i;
                ASSERT_EQ(got.allCircles, want.allCircles) << crowd << " " << i;
                for (int k = 0; k < got.circleCount; ++k)
                    ASSERT_EQ(got.circles[k], want.circles[k]) << crowd << " " << i;
            }
        }
    }
    // Every kind of neighbour was met often enough to mean something.
    EXPECT_GT(met.stacked, 50);
    EXPECT_GT(met.spans, 500);
    EXPECT_GT(met.circles, 500);
    EXPECT_GT(met.allCircles, 5);
    EXPECT_GT(met.wide, 100);
}

} // namespace
