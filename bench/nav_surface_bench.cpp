// Moves over the surface of the shipped arena's mesh: the game's own walk against Detour's
// moveAlongSurface, in one process, on the same moves, with how many answers agree to the bit.
//
// The moves are those that reach the walk in the game: a member's step (a few centimetres to
// a few decimetres) or its target's slide after its slot (up to the 4 units a slide is tried
// for), each starting inside a polygon and ending outside it (a move that stays inside is
// answered before the walk). Members and their slots are not simulated here: the moves are
// drawn at random over the whole mesh, the same ones for both.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "level/level_builder.h"
#include "level/level_data.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_world_impl.h"

using namespace throng;

namespace {

struct Move {
    dtPolyRef start;
    float from[3], to[3];
};

struct ArenaMoves {
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    const dtNavMesh* mesh = nullptr;
    std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query{nullptr, dtFreeNavMeshQuery};
    NavSurface surface;
    dtQueryFilter filter = NavMeshWorld::Impl{}.filter;
    std::vector<Move> steps, slides;

    double agree(const std::vector<Move>& moves);

    ArenaMoves() {
        const LevelData level = loadLevelFile(defaultLevelFile());
        scene.setLevel(0, [&](Scene& s) { buildLevel(s, level); });
        scene.loadNow(0);
        mesh = NavMeshWorld::of(scene).detourMesh();
        query.reset(dtAllocNavMeshQuery());
        query->init(mesh, 2048);
        surface.build(mesh);
        const dtMeshTile* tile = mesh->getTile(0);
        const dtPolyRef base = mesh->getPolyRefBase(tile);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        auto inside = [&](const dtPoly& p, float x, float z) {
            bool c = false;
            for (int i = 0, j = p.vertCount - 1; i < p.vertCount; j = i++) {
                const float* vi = &tile->verts[p.verts[i] * 3];
                const float* vj = &tile->verts[p.verts[j] * 3];
                if (((vi[2] > z) != (vj[2] > z)) &&
                    (x < (vj[0] - vi[0]) * (z - vi[2]) / (vj[2] - vi[2]) + vi[0]))
                    c = !c;
            }
            return c;
        };
        for (std::vector<Move>* set : {&steps, &slides}) {
            const float longest = set == &steps ? 0.3f : 4.0f;
            while (set->size() < 20000) {
                const int ip = static_cast<int>(rng() % static_cast<unsigned>(tile->header->polyCount));
                const dtPoly& p = tile->polys[ip];
                Move m{};
                m.start = base | static_cast<dtPolyRef>(ip);
                float sum = 0.0f, w[DT_VERTS_PER_POLYGON];
                for (int k = 0; k < p.vertCount; ++k) sum += (w[k] = unit(rng) + 1e-3f);
                for (int k = 0; k < p.vertCount; ++k)
                    for (int c = 0; c < 3; ++c) m.from[c] += tile->verts[p.verts[k] * 3 + c] * (w[k] / sum);
                const float len = longest * (0.05f + 0.95f * unit(rng)), ang = 6.2831853f * unit(rng);
                m.to[0] = m.from[0] + len * std::cos(ang);
                m.to[1] = m.from[1];
                m.to[2] = m.from[2] + len * std::sin(ang);
                if (!inside(p, m.to[0], m.to[2])) set->push_back(m);
            }
        }
    }
};

// The share of the moves both answer alike to the bit: point, polygons visited and status.
double ArenaMoves::agree(const std::vector<Move>& moves) {
    std::size_t same = 0;
    for (const Move& m : moves) {
        float got[3], want[3];
        dtPolyRef visited[16], wantVisited[16];
        int count = -1, wantCount = -2;
        const dtStatus s = surface.move(*query, m.start, m.from, m.to, filter, got, visited, &count, 16);
        const dtStatus w =
            query->moveAlongSurface(m.start, m.from, m.to, &filter, want, wantVisited, &wantCount, 16);
        same += s == w && count == wantCount && std::memcmp(got, want, sizeof got) == 0 &&
                std::memcmp(visited, wantVisited, sizeof(dtPolyRef) * static_cast<std::size_t>(count)) == 0;
    }
    return static_cast<double>(same) / static_cast<double>(moves.size());
}

ArenaMoves& arena() {
    static ArenaMoves a;
    return a;
}

// Arg 0: 0 members' steps, 1 targets' slides; arg 1: 0 Detour, 1 ours.
void BM_ArenaSurfaceMove(benchmark::State& state) {
    ArenaMoves& a = arena();
    const std::vector<Move>& moves = state.range(0) == 1 ? a.slides : a.steps;
    const bool ours = state.range(1) == 1;
    std::size_t total = 0, walked = 0;
    for (auto _ : state) {
        for (const Move& m : moves) {
            float got[3];
            dtPolyRef visited[16];
            int count = 0;
            if (ours)
                a.surface.move(*a.query, m.start, m.from, m.to, a.filter, got, visited, &count, 16);
            else
                a.query->moveAlongSurface(m.start, m.from, m.to, &a.filter, got, visited, &count, 16);
            benchmark::DoNotOptimize(got);
            walked += static_cast<std::size_t>(count);
            ++total;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(total));
    state.counters["moves"] = static_cast<double>(moves.size());
    state.counters["polys"] = static_cast<double>(walked) / static_cast<double>(total);
    state.counters["agree"] = a.agree(moves);
    state.SetLabel(std::string(state.range(0) == 1 ? "targets' slides, " : "members' steps, ") +
                   (ours ? "the game's walk" : "Detour's moveAlongSurface"));
}
BENCHMARK(BM_ArenaSurfaceMove)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
