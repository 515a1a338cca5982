// Lean steering for crowd members: straight towards the destination over the mesh surface,
// kept apart on a grid over the crowd, turned aside from oncoming neighbours, out of obstacle
// circles.
// One surface query per member and step at most, usually none (the move stays inside the
// member's polygon, and level polygons need no height query).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <type_traits>

#include "platform/core/context.h"
#include "platform/core/game_object.h"
#include "platform/core/ref.h"
#include "platform/core/scene.h"
#include "platform/core/step_buffer.h"
#include "platform/core/worker_pool.h"
#include "platform/nav/nav_near_filter.h"
#include "platform/nav/nav_world_impl.h"

namespace throng {

namespace {

constexpr float kTargetJump = 4.0f;         // farther target moves are snapped afresh, not slid
constexpr float kSlideSlack = 0.25f;        // a slid target this far short of the wish is re-snapped
constexpr float kRestSpeed = 0.3f;          // members wanting slower than this are resting on their spot
constexpr float kBlockedDelay = 0.1f;       // held up this long: look for a way round
constexpr float kBlockedSpeed = 0.5f;       // slower seeks than this are not held up, just arriving
constexpr float kDetourLife = 1.0f;         // a detour is re-planned at most this often
constexpr float kPlanWait = 0.5f;           // the search found the straight way open: others hold it up
constexpr int kDetoursPerStep = 48;         // path searches allowed per step, shared out in turn
constexpr float kSideMax = 0.6f;            // sidestep speed at most, as part of the member's speed
constexpr int kCellsPerItem = 4;            // grid cells per item at most; sparse crowds get coarser cells
constexpr std::size_t kParallelFrom = 256u; // fewer agents are steered on the calling thread alone
// Agents a worker takes at a time: some eight blocks a worker, so that a slow thread holds the
// others up little, but no fewer agents than the read-ahead's reach a few times over (the
// first ones of a block come in unasked) and no more than a few pool blocks of agents.
constexpr std::size_t kBlockMin = 64, kBlockMax = 256, kBlocksPerWorker = 8;
constexpr std::size_t kGridSharedAt = 1024; // fewer are placed in the grid on the calling thread
constexpr int kNoCell = -1;                 // an item's cell code: in no cell (left out, or too wide)
constexpr int kFirstSpan = -2;              // ... or kFirstSpan - its first span, when in several

float flat(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Agents and their objects lie wherever they were made: a pass over them asks for an agent
// well ahead and for the transform of one nearer (whose agent has come in by then).
// Inlined before the optimiser's first look: a call whose body only prefetches counts as
// doing nothing, and is dropped where it is left out of line.
constexpr std::size_t kAgentAhead = 32, kObjectAhead = 16;
template <class T>
[[gnu::always_inline]] inline void askFor(const T* p) {
    const char* bytes = reinterpret_cast<const char*>(p);
    for (std::size_t at = 0; at < sizeof(T); at += 64) __builtin_prefetch(bytes + at);
}
[[gnu::always_inline]] inline void readAhead(NavMeshAgent* const* agents, std::size_t i, std::size_t end) {
    if (i + kAgentAhead < end) askFor(agents[i + kAgentAhead]);
    if (i + kObjectAhead < end) askFor(&agents[i + kObjectAhead]->transform());
}

} // namespace

// Keeps target_ on the mesh as the destination moves: inside the same polygon it is free,
// a short move slides over the surface, anything else is a nearest-point search.
void NavMeshWorld::Impl::retargetFollow(NavMeshAgent& a, const dtNavMeshQuery& q, bool outside) {
    a.destinationDirty_ = false;
    const Vec3 d = a.destination_;
    if (a.targetValid_) {
        // Most calls end here: the polygon's laid-out shape answers both questions at once.
        const PolyShape* s = shapeOf(a.targetPoly_);
        if (!outside && (s ? insideShape(*s, d.x, d.z) : pointInPoly(a.targetPoly_, d.x, d.z))) {
            a.target_ = Vec3(d.x, s && s->level ? s->y : heightAt(a.targetPoly_, d), d.z);
            return;
        }
        // A slide ends on the mesh: from a destination farther off it than the slack, the
        // target would be looked for afresh all the same.
        static_assert(kSlideSlack < NavSurface::kOffBy);
        const float jx = d.x - a.target_.x, jz = d.z - a.target_.z;
        if (jx * jx + jz * jz < kTargetJump * kTargetJump && !surface.farFromMesh(d.x, d.z)) {
            dtPolyRef ref = a.targetPoly_;
            const Vec3 to(d.x, a.target_.y, d.z);
            const Vec3 r = slide(ref, a.target_, to, &q, true);
            const float sx = d.x - r.x, sz = d.z - r.z;
            if (sx * sx + sz * sz < kSlideSlack * kSlideSlack) {
                a.target_ = r;
                a.targetPoly_ = ref;
                return;
            }
        }
    }
    // The new nearest point is seldom farther from the destination than the old target is.
    float near = 0.0f;
    if (a.targetValid_) near = 1.05f * glm::length(d - a.target_) + 0.1f;
    dtPolyRef ref = 0;
    Vec3 at;
    if (nearestWithin(d, Vec3(snapExtent, std::max(snapExtent, input.agentHeight * 2.0f), snapExtent), near,
                      ref, at, &q)) {
        a.target_ = at;
        a.targetPoly_ = ref;
        a.targetValid_ = true;
    }
}

// Members steer straight at their target; only one whose steps keep being eaten (by a wall or
// by other agents) searches a path, and then follows its corners until it has a clear run.
void NavMeshWorld::Impl::planDetour(NavMeshAgent& a, const dtNavMeshQuery& q) {
    a.cornerCount_ = a.cornerIndex_ = 0;
    a.detourAge_ = 0.0f;
    a.detourGoal_ = a.target_;
    a.blockedTime_ = 0.0f;
    a.planWait_ = kPlanWait; // unless corners turn up below
    // Most hold-ups in a crowd are other members: when the straight line is open, a cast along
    // it (much cheaper than a search) says so.
    float hit = 0.0f, normal[3];
    dtPolyRef path[128];
    int n = 0;
    if (dtStatusSucceed(
            q.raycast(a.poly_, &a.position_.x, &a.target_.x, &filter, &hit, normal, path, &n, 128)) &&
        hit > 1.0f)
        return;
    n = 0;
    if (dtStatusFailed(
            q.findPath(a.poly_, a.targetPoly_, &a.position_.x, &a.target_.x, &filter, path, &n, 128)) ||
        n == 0)
        return;
    float pts[6 * 3];
    int count = 0;
    if (dtStatusFailed(
            q.findStraightPath(&a.position_.x, &a.target_.x, path, n, pts, nullptr, nullptr, &count, 6)))
        return;
    // Keep the corners between the start and the end; the end is the target itself.
    for (int i = 1; i < count - 1 && a.cornerCount_ < 4; ++i)
        a.corners_[a.cornerCount_++] = Vec3(pts[i * 3], pts[i * 3 + 1], pts[i * 3 + 2]);
    if (a.cornerCount_ > 0) a.planWait_ = 0.0f;
}

// A member's target follows its destination, and its detour corners are ticked off or dropped.
[[gnu::always_inline]] inline void NavMeshWorld::Impl::prepareFollow(NavMeshAgent& a, float dt,
                                                                     const dtNavMeshQuery& q) {
    if (a.destinationDirty_) {
        // Most destinations stay inside their target's level polygon: answered here, as
        // retargetFollow() answers them.
        const PolyShape* s = a.targetValid_ ? shapeOf(a.targetPoly_) : nullptr;
        const bool level = s && s->level;
        if (level && insideShape(*s, a.destination_.x, a.destination_.z)) {
            a.destinationDirty_ = false;
            a.target_ = Vec3(a.destination_.x, s->y, a.destination_.z);
        } else {
            retargetFollow(a, q, level);
        }
    }
    a.planWait_ = std::max(0.0f, a.planWait_ - dt);
    if (a.cornerIndex_ < a.cornerCount_) {
        a.detourAge_ += dt;
        const float reach = std::max(0.3f, a.radius);
        while (a.cornerIndex_ < a.cornerCount_ && flat(a.position_, a.corners_[a.cornerIndex_]) < reach)
            ++a.cornerIndex_;
        if (a.detourAge_ > kDetourLife || flat(a.detourGoal_, a.target_) > kTargetJump)
            a.cornerCount_ = a.cornerIndex_ = 0;
    }
}

// One agent's start-of-step state for the grid; a member on the mesh first brings its target
// and detour corners up to date. Writes only agent i and its own slots of the lanes.
[[gnu::always_inline]] inline bool NavMeshWorld::Impl::gather(NavMeshAgent& a, std::size_t i, float dt,
                                                              const dtNavMeshQuery& q,
                                                              const GatherLanes& to) {
    bool member = false;
    unsigned char wants = 0;
    if (a.steering == NavSteering::Follow && a.onMesh_) {
        member = true;
        prepareFollow(a, dt, q);
        // Who would like to search a way round; the budget is shared out afterwards.
        // (Held up first: most members are not.)
        wants = a.blockedTime_ > kBlockedDelay && a.hasDestination_ && a.targetValid_ && !a.isStopped &&
                a.cornerIndex_ >= a.cornerCount_ && a.planWait_ <= 0.0f;
    }
    to.wantsPlan[i] = wants;
    to.px[i] = a.position_.x;
    to.pz[i] = a.position_.z;
    to.vx[i] = a.velocity_.x;
    to.vz[i] = a.velocity_.z;
    to.rad[i] = a.onMesh_ ? std::max(0.0f, a.radius) : -1.0f; // negative: not taking part
    // 0: pushed by no one; 1: on its way; 2: standing where it wants to be.
    const bool resting = glm::dot(a.desiredVelocity_, a.desiredVelocity_) < kRestSpeed * kRestSpeed;
    to.movable[i] = a.steering == NavSteering::Follow && a.updatePosition ? (resting ? 2 : 1) : 0;
    return member;
}

void NavMeshWorld::Impl::shareOut(
    std::size_t n, const std::function<void(int, std::size_t, std::size_t, const dtNavMeshQuery&)>& job) {
    WorkerPool* pool = scene ? scene->context().workers.get() : nullptr;
    if (pool && pool->size() > 1 && n >= kParallelFrom) {
        while (workerQueries.size() + 1 < static_cast<std::size_t>(pool->size())) {
            std::unique_ptr<dtNavMeshQuery, NavMeshDeleter> q(dtAllocNavMeshQuery());
            if (!q || dtStatusFailed(q->init(mesh.get(), 4096))) break;
            workerQueries.push_back(std::move(q));
        }
        if (workerQueries.size() + 1 >= static_cast<std::size_t>(pool->size())) {
            const auto threads = static_cast<std::size_t>(pool->size());
            const std::size_t block = std::clamp(n / (threads * kBlocksPerWorker), kBlockMin, kBlockMax);
            // The last few blocks' worth goes in smaller blocks, so that the threads finish
            // close together rather than one still on a whole block while the others wait.
            const std::size_t small = std::max(kBlockMin, block / 4);
            const std::size_t head = n - std::min(n, threads * block);
            const std::size_t headBlocks = (head + block - 1) / block;
            const std::size_t blocks = headBlocks + (n - head + small - 1) / small;
            pool->runBlocks(blocks, 1, [&](int worker, std::size_t b, std::size_t) {
                const std::size_t begin = b < headBlocks ? b * block : head + (b - headBlocks) * small;
                const std::size_t end =
                    std::min(b < headBlocks ? head : n, begin + (b < headBlocks ? block : small));
                job(worker, begin, end,
                    worker == 0 ? *query : *workerQueries[static_cast<std::size_t>(worker - 1)]);
            });
            return;
        }
    }
    job(0, 0, n, *query);
}

int NavMeshWorld::Impl::workerCount() const {
    const WorkerPool* pool = scene ? scene->context().workers.get() : nullptr;
    return pool ? std::max(pool->size(), 1) : 1;
}

// Members first, on the workers: each one's sync with its object, target and corners touch
// only itself. Leaders (and members the planner still holds) then go through the planner in
// creation order on this thread, and the step's grid is built over all of them.
bool NavMeshWorld::Impl::prepareAll(float dt) {
    const std::size_t n = agents.size(), items = n + circles.size();
    fitSize(px, items);
    fitSize(pz, items);
    fitSize(vx, items);
    fitSize(vz, items);
    fitSize(rad, items);
    fitSize(movable, n);
    fitSize(wantsPlan, n);
    const auto workers = static_cast<std::size_t>(workerCount());
    workerLists.resize(workers);
    for (std::vector<std::size_t>& l : workerLists) l.clear();
    workerWanting.resize(workers);
    for (std::vector<std::size_t>& l : workerWanting) l.clear();
    workerMembers.assign(workers, 0);
    const GatherLanes lanes = gatherLanes();
    shareOut(n, [&](int worker, std::size_t begin, std::size_t end, const dtNavMeshQuery& q) {
        std::vector<std::size_t>& later = workerLists[static_cast<std::size_t>(worker)];
        std::vector<std::size_t>& asking = workerWanting[static_cast<std::size_t>(worker)];
        NavMeshAgent* const* const all = agents.data();
        const GatherLanes to = lanes; // held in registers, not read through the capture
        std::size_t found = 0;
        for (std::size_t i = begin; i < end; ++i) {
            readAhead(all, i, end);
            NavMeshAgent& a = *all[i];
            if (a.steering != NavSteering::Follow || a.crowdIndex_ >= 0) {
                later.push_back(i);
                continue;
            }
            syncFromTransform(a, &q);
            if (!a.onMesh_) snapAgent(a, a.transform().position(), &q);
            found += gather(a, i, dt, q, to);
            if (to.wantsPlan[i]) asking.push_back(i);
        }
        workerMembers[static_cast<std::size_t>(worker)] += found;
    });
    bool members = false;
    for (std::size_t c : workerMembers) members = members || c > 0;
    planned.clear();
    // Workers took blocks in any order: the lists go back to creation order.
    for (const std::vector<std::size_t>& l : workerLists) planned.insert(planned.end(), l.begin(), l.end());
    std::sort(planned.begin(), planned.end());
    for (std::size_t i : planned) {
        NavMeshAgent& a = *agents[i];
        syncFromTransform(a);
        if (!a.onMesh_) snapAgent(a, a.transform().position());
    }
    stepPlanned(dt);
    wanting.clear();
    for (const std::vector<std::size_t>& l : workerWanting) wanting.insert(wanting.end(), l.begin(), l.end());
    std::sort(wanting.begin(), wanting.end());
    for (std::size_t i : planned) {
        members = gather(*agents[i], i, dt, *query, lanes) || members;
        if (wantsPlan[i]) wanting.insert(std::lower_bound(wanting.begin(), wanting.end(), i), i);
    }
    if (!members) return false;
    buildGrid();
    return true;
}

void NavMeshWorld::Impl::buildGrid() {
    const std::size_t n = agents.size(), items = n + circles.size();
    for (std::size_t k = 0; k < circles.size(); ++k) {
        const std::size_t it = n + k;
        px[it] = circles[k].x;
        pz[it] = circles[k].z;
        vx[it] = vz[it] = 0.0f;
        const NavCircle& c = circles[k];
        const bool sound = std::isfinite(c.x) && std::isfinite(c.z) && std::isfinite(c.radius);
        rad[it] = sound ? std::max(0.0f, c.radius) : -1.0f; // a broken circle keeps no one out
    }
    Grid& g = grid;
    WorkerPool* pool = scene ? scene->context().workers.get() : nullptr;
    const bool shared = pool && pool->size() > 1 && items >= kGridSharedAt;
    // The items are cut into pieces, one per worker, each looked at alone; the pieces'
    // findings are put together in piece order, which gives what one pass in item order gives.
    g.pieces.resize(shared ? static_cast<std::size_t>(pool->size()) : 1u);
    auto eachPiece = [&](const auto& job) {
        if (shared)
            pool->run(items, [&](int k, std::size_t i0, std::size_t i1) {
                job(g.pieces[static_cast<std::size_t>(k)], i0, i1);
            });
        else
            job(g.pieces[0], 0, items);
    };
    for (GridPiece& pc : g.pieces) pc.larger.clear(); // the rest is written below

    // The bounding box of the items taking part. A piece keeps its first value apart from its
    // extremes: a running minimum started from a NaN stays NaN, one that meets a NaN later
    // passes it by, and on equal values it keeps the earlier one.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    eachPiece([&](GridPiece& pc, std::size_t i0, std::size_t i1) {
        const float *x = px.data(), *z = pz.data(), *r = rad.data();
        float lox = kInf, hix = -kInf, loz = kInf, hiz = -kInf;
        int taking = 0;
        std::size_t it = i0;
        for (; it < i1 && r[it] < 0.0f; ++it) {
        }
        if (it < i1) {
            pc.first[0] = x[it] - r[it], pc.first[1] = x[it] + r[it];
            pc.first[2] = z[it] - r[it], pc.first[3] = z[it] + r[it];
        }
#if defined(__SSE2__)
        // Four items at a time, each lane with running extremes of its own, started from the
        // infinities (so NaNs pass them by, as they pass the one running pair by): the extremes
        // of the lanes are those of the items. Only a zero's sign could differ, and that never
        // changes a cell (a cell is found from a difference with the box's corner).
        if (it + 4 <= i1) {
            const __m128 zero = _mm_setzero_ps(), inf = _mm_set1_ps(kInf), negInf = _mm_set1_ps(-kInf);
            __m128 lx = inf, hx = negInf, lz = inf, hz = negInf;
            __m128i took = _mm_setzero_si128();
            for (; it + 4 <= i1; it += 4) {
                const __m128 r4 = _mm_loadu_ps(r + it), x4 = _mm_loadu_ps(x + it), z4 = _mm_loadu_ps(z + it);
                const __m128 in = _mm_cmpnlt_ps(r4, zero); // r < 0 stays out
                took = _mm_sub_epi32(took, _mm_castps_si128(in));
                auto pick = [&](__m128 v, __m128 none) {
                    return _mm_or_ps(_mm_and_ps(in, v), _mm_andnot_ps(in, none));
                };
                lx = _mm_min_ps(pick(_mm_sub_ps(x4, r4), inf), lx);
                hx = _mm_max_ps(pick(_mm_add_ps(x4, r4), negInf), hx);
                lz = _mm_min_ps(pick(_mm_sub_ps(z4, r4), inf), lz);
                hz = _mm_max_ps(pick(_mm_add_ps(z4, r4), negInf), hz);
            }
            alignas(16) float l[4][4];
            alignas(16) int t[4];
            _mm_store_ps(l[0], lx), _mm_store_ps(l[1], hx), _mm_store_ps(l[2], lz), _mm_store_ps(l[3], hz);
            _mm_store_si128(reinterpret_cast<__m128i*>(t), took);
            for (int k = 0; k < 4; ++k) {
                lox = std::min(lox, l[0][k]), hix = std::max(hix, l[1][k]);
                loz = std::min(loz, l[2][k]), hiz = std::max(hiz, l[3][k]);
                taking += t[k];
            }
        }
#endif
        for (; it < i1; ++it) {
            const float ri = r[it];
            if (ri < 0.0f) continue;
            ++taking;
            lox = std::min(lox, x[it] - ri), hix = std::max(hix, x[it] + ri);
            loz = std::min(loz, z[it] - ri), hiz = std::max(hiz, z[it] + ri);
        }
        pc.lo[0] = lox, pc.hi[0] = hix, pc.lo[1] = loz, pc.hi[1] = hiz;
        pc.taking = taking;
    });
    float lox = 0.0f, loz = 0.0f, hix = 0.0f, hiz = 0.0f;
    int taking = 0;
    for (const GridPiece& pc : g.pieces) {
        if (pc.taking == 0) continue;
        if (taking == 0) lox = pc.first[0], hix = pc.first[1], loz = pc.first[2], hiz = pc.first[3];
        taking += pc.taking;
        lox = std::min(lox, pc.lo[0]), hix = std::max(hix, pc.hi[0]);
        loz = std::min(loz, pc.lo[1]), hiz = std::max(hiz, pc.hi[1]);
    }

    const float w = hix - lox, h = hiz - loz;
    const float area = static_cast<float>(kCellsPerItem) * static_cast<float>(std::max(taking, 1));
    g.cell = std::max({0.5f, 2.0f * input.agentRadius, std::sqrt(w * h / area)});
    // Far-flung items (a huge circle, a position far out) must not blow the cell count up.
    while (w / g.cell > 4.0f * area || h / g.cell > 4.0f * area) g.cell *= 2.0f;
    g.minX = lox;
    g.minZ = loz;
    g.nx = static_cast<int>(w / g.cell) + 1;
    g.nz = static_cast<int>(h / g.cell) + 1;
    const float inv = 1.0f / g.cell;
    auto col = [&](float x) { return std::clamp(static_cast<int>((x - g.minX) * inv), 0, g.nx - 1); };
    auto row = [&](float z) { return std::clamp(static_cast<int>((z - g.minZ) * inv), 0, g.nz - 1); };
    g.wide.clear();
    g.spans.clear();
    g.rawCell.clear();
    // Counting sort of the entries by cell, keeping item order within a cell.
    const std::size_t cells = static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.nz);
    // Counted one place further on, so that start[c + 1] is cell c's next free place while
    // placing and ends up as cell c + 1's start: the grid needs no second array for it.
    g.start.assign(cells + 2, 0);
    // Each item's cell, where it takes one (most do); the few larger ones are listed after.
    // On one thread the one-cell items are counted as their cells are found.
    fitSize(g.rawItem, items);
    auto findCells = [&](GridPiece& pc, std::size_t i0, std::size_t i1, auto counting) {
        const float *x = px.data(), *z = pz.data(), *r = rad.data();
        int* cellOf = g.rawItem.data();
        int* counts = g.start.data() + 2;
        const float half = 0.5f * g.cell, minX = g.minX, minZ = g.minZ;
        const int lastCol = g.nx - 1, lastRow = g.nz - 1, nx = g.nx;
        float small = 0.0f;
        int single = 0;
        // One item: no cell for a removed one, its cell for one that fits in one, listed after
        // for a larger one.
        auto placeOne = [&](std::size_t k) {
            const float ri = r[k];
            if (ri < 0.0f) {
                cellOf[k] = kNoCell;
            } else if (ri <= half) {
                small = std::max(small, ri);
                ++single;
                const int cz = std::clamp(static_cast<int>((z[k] - minZ) * inv), 0, lastRow);
                const int cx = std::clamp(static_cast<int>((x[k] - minX) * inv), 0, lastCol);
                const int c = cz * nx + cx;
                cellOf[k] = c;
                if constexpr (decltype(counting)::value) ++counts[c];
            } else {
                cellOf[k] = kNoCell;
                pc.larger.push_back(k);
            }
        };
        std::size_t it = i0;
#if defined(__SSE2__)
        // Four items at a time while all four take one cell each (the one-item path's
        // arithmetic in each lane; the clamps by compares, as SSE2 has no integer extremes).
        // The largest radius is order-free: radii here are never NaN, and no lane takes a -0.
        const __m128 half4 = _mm_set1_ps(half), zero = _mm_setzero_ps(), inv4 = _mm_set1_ps(inv);
        const __m128 minX4 = _mm_set1_ps(minX), minZ4 = _mm_set1_ps(minZ);
        const __m128i lastCol4 = _mm_set1_epi32(lastCol), lastRow4 = _mm_set1_epi32(lastRow);
        const __m128i nx4 = _mm_set1_epi32(nx);
        __m128 small4 = zero;
        auto clampCell = [](__m128i v, __m128i last) {
            v = _mm_andnot_si128(_mm_cmplt_epi32(v, _mm_setzero_si128()), v);
            const __m128i over = _mm_cmpgt_epi32(v, last);
            return _mm_or_si128(_mm_and_si128(over, last), _mm_andnot_si128(over, v));
        };
        for (; it + 4 <= i1; it += 4) {
            const __m128 r4 = _mm_loadu_ps(r + it);
            const __m128 one = _mm_and_ps(_mm_cmpge_ps(r4, zero), _mm_cmple_ps(r4, half4));
            if (_mm_movemask_ps(one) != 0xf) {
                for (std::size_t k = it; k < it + 4; ++k) placeOne(k);
                continue;
            }
            small4 = _mm_max_ps(r4, small4); // on a tie the earlier, as std::max keeps it
            single += 4;
            const __m128i cz = clampCell(
                _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(z + it), minZ4), inv4)), lastRow4);
            const __m128i cx = clampCell(
                _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(x + it), minX4), inv4)), lastCol4);
            // cz * nx: both small and non-negative, so the low halves of the 64-bit products.
            const __m128i even = _mm_mul_epu32(cz, nx4);
            const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(cz, 32), nx4);
            const __m128i rows = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                                    _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(cellOf + it), _mm_add_epi32(rows, cx));
            if constexpr (decltype(counting)::value)
                for (std::size_t k = it; k < it + 4; ++k) ++counts[cellOf[k]];
        }
        {
            alignas(16) float l[4];
            _mm_store_ps(l, small4);
            for (const float v : l) small = std::max(small, v);
        }
#endif
        for (; it < i1; ++it) placeOne(it);
        pc.small = small;
        pc.single = single;
    };
    if (shared)
        eachPiece(
            [&](GridPiece& pc, std::size_t i0, std::size_t i1) { findCells(pc, i0, i1, std::false_type{}); });
    else
        findCells(g.pieces[0], 0, items, std::true_type{});
    g.small = 0.0f;
    std::size_t count = 0;
    for (GridPiece& pc : g.pieces) {
        g.small = std::max(g.small, pc.small);
        count += static_cast<std::size_t>(pc.single);
        for (const std::size_t it : pc.larger) {
            const float r = rad[it];
            const int x0 = col(px[it] - r), x1 = col(px[it] + r), z0 = row(pz[it] - r), z1 = row(pz[it] + r);
            // A circle over most of the arena would fill the grid: everyone checks it instead.
            if (static_cast<std::int64_t>(x1 - x0 + 1) * (z1 - z0 + 1) > kCellsPerItem * 64) {
                g.wide.push_back(static_cast<int>(it));
                continue;
            }
            // Its spans follow one another, each with its cell in rawCell.
            g.rawItem[it] = kFirstSpan - static_cast<int>(g.spans.size());
            for (int z = z0; z <= z1; ++z)
                for (int x = x0; x <= x1; ++x) {
                    g.spans.push_back({static_cast<int>(it), x, x0, z0});
                    g.rawCell.push_back(z * g.nx + x);
                }
        }
    }
    count += g.spans.size();
    if (shared)
        for (std::size_t it = 0; it < items; ++it)
            if (const int c = g.rawItem[it]; c >= 0) ++g.start[static_cast<std::size_t>(c) + 2];
    for (int c : g.rawCell) ++g.start[static_cast<std::size_t>(c) + 2];
    {
        // The running sum, four cells a turn (there are up to kCellsPerItem a member).
        int* counts = g.start.data() + 2;
        int run = g.start[1];
        std::size_t c = 0;
        for (; c + 4 <= cells; c += 4) {
            const int a = run + counts[c], b = a + counts[c + 1], d = b + counts[c + 2];
            run = d + counts[c + 3];
            counts[c] = a, counts[c + 1] = b, counts[c + 2] = d, counts[c + 3] = run;
        }
        for (; c < cells; ++c) counts[c] = run += counts[c];
    }
    fitSize(g.entries, count);
    // Only the lanes past the last entry need their zeros: the rest is overwritten below.
    for (std::vector<float>* v : {&g.nearX, &g.nearZ, &g.nearR, &g.nearVx, &g.nearVz}) {
        fitSize(*v, count + kWideLanes);
        std::fill(v->begin() + static_cast<std::ptrdiff_t>(count), v->end(), 0.0f);
    }
    fitSize(g.nearMove, count + kWideLanes);
    std::fill(g.nearMove.begin() + static_cast<std::ptrdiff_t>(count), g.nearMove.end(), 0);
    g.entryOf.assign(n, -1);
    // Placing is cut by cells, not by entries: each piece walks every item's cells and places
    // the codes of those in its own cells, in item order, so any cut gives the one stable
    // order. Only the codes are scattered; the lanes are then read in place order, each place
    // from its item (reads out of order are cheaper than as many scattered writes).
    // `whole`: every cell is this placing's (one thread), so no code is tested against the cut.
    auto place = [&](std::size_t c0, std::size_t c1, auto whole) {
        constexpr bool all = decltype(whole)::value;
        const int* cellOf = g.rawItem.data();
        const int* spanCell = g.rawCell.data();
        const Span* spans = g.spans.data();
        const std::size_t spanCount = g.spans.size();
        int* fill = g.start.data() + 1;
        int* entries = g.entries.data();
        const int lo = static_cast<int>(c0), hi = static_cast<int>(c1);
        for (std::size_t it = 0; it < items; ++it) {
            const int c = cellOf[it];
            if (c >= 0) {
                if (all || (c >= lo && c < hi)) entries[fill[c]++] = static_cast<int>(it);
            } else if (c <= kFirstSpan) {
                for (auto k = static_cast<std::size_t>(kFirstSpan - c);
                     k < spanCount && spans[k].item == static_cast<int>(it); ++k)
                    if (all || (spanCell[k] >= lo && spanCell[k] < hi))
                        entries[fill[spanCell[k]]++] = -1 - static_cast<int>(k);
            }
        }
    };
    auto lay = [&](std::size_t e0, std::size_t e1) {
        const Span* spans = g.spans.data();
        const int* entries = g.entries.data();
        float *nearX = g.nearX.data(), *nearZ = g.nearZ.data(), *nearR = g.nearR.data();
        float *nearVx = g.nearVx.data(), *nearVz = g.nearVz.data();
        unsigned char* nearMove = g.nearMove.data();
        int* entryOf = g.entryOf.data();
        const unsigned char* move = movable.data();
        // Held here: the byte writes below could otherwise change them, for all the compiler knows.
        const float *x = px.data(), *z = pz.data(), *r = rad.data(), *velX = vx.data(), *velZ = vz.data();
        const std::size_t members = n;
        const float always = std::numeric_limits<float>::quiet_NaN();
        for (std::size_t at = e0; at < e1; ++at) {
            const int code = entries[at];
            const auto it = static_cast<std::size_t>(code >= 0 ? code : spans[-1 - code].item);
            nearX[at] = x[it];
            nearZ[at] = z[it];
            const bool member = code >= 0 && static_cast<std::size_t>(code) < members;
            nearR[at] = member ? r[it] : always;
            nearVx[at] = velX[it];
            nearVz[at] = velZ[it];
            nearMove[at] = member ? move[it] : 0;
            if (member) entryOf[it] = static_cast<int>(at);
        }
    };
    if (pool && pool->size() > 1 && count >= kGridSharedAt) {
        // Cells cut where the entries before them reach an even share, found before placing
        // moves the cells' starts.
        const auto pieces = static_cast<std::size_t>(pool->size());
        g.cuts.resize(pieces + 1);
        const auto first = g.start.begin() + 1; // each cell's start, before placing
        for (std::size_t j = 0; j < pieces; ++j) {
            const auto want = static_cast<int>(count * j / pieces);
            g.cuts[j] = static_cast<std::size_t>(std::lower_bound(first, g.start.end() - 1, want) - first);
        }
        g.cuts[pieces] = cells;
        pool->runBlocks(pieces, 1, [&](int, std::size_t k, std::size_t) {
            place(g.cuts[k], g.cuts[k + 1], std::false_type{});
        });
        pool->run(count, [&](int, std::size_t e0, std::size_t e1) { lay(e0, e1); });
    } else {
        place(0, cells, std::true_type{});
        lay(0, count);
    }
    // The sort's scratch is not read again this step: its room goes back rather than being held
    // between steps beside the grid (two allocations a step, made to the known count).
    std::vector<int>().swap(g.rawItem);
    std::vector<int>().swap(g.rawCell);
}

void NavMeshWorld::Impl::pushOutOfCircles(float& x, float& z, float r) const {
    for (std::size_t k = 0; k < circles.size(); ++k) {
        const int id = static_cast<int>(k);
        pushOutOf(x, z, r, &id, 1);
    }
}

void NavMeshWorld::Impl::pushOutOf(float& x, float& z, float r, const int* ids, int count) const {
    for (int k = 0; k < count; ++k) {
        const NavCircle& c = circles[static_cast<std::size_t>(ids[k])];
        const float reach = c.radius + r;
        const float dx = x - c.x, dz = z - c.z;
        if (std::fabs(dx) >= reach || std::fabs(dz) >= reach) continue;
        const float d2 = dx * dx + dz * dz;
        if (d2 >= reach * reach) continue;
        const float d = std::sqrt(d2);
        if (d < 1e-5f) {
            x = c.x + reach; // dead centre: leave along +x, the same way every time
            continue;
        }
        x = c.x + dx / d * reach;
        z = c.z + dz / d * reach;
    }
}

void NavMeshWorld::Impl::stepAgents(float dt) {
    followCounts = {};
    if (!prepareAll(dt)) return;
    const std::size_t n = agents.size();

    // The searches of a step go round the members in turn, so none waits for ever.
    // (Only those who asked are walked: in creation order from the cursor on, round to it.)
    if (detourCursor >= n) detourCursor = 0;
    const std::size_t asked = wanting.size();
    const std::size_t from = static_cast<std::size_t>(
        std::lower_bound(wanting.begin(), wanting.end(), detourCursor) - wanting.begin());
    int granted = 0;
    for (std::size_t k = 0; k < asked && granted < kDetoursPerStep; ++k) {
        const std::size_t i = wanting[(from + k) % asked];
        wantsPlan[i] = 2;
        ++granted;
        if (granted == kDetoursPerStep) detourCursor = (i + 1) % n;
    }

    // Each member's move reads only the start-of-step grid and its own agent, and writes only
    // its own agent and object: the members can be cut into ranges, one per worker, each with a
    // navigation query of its own, and every member's arithmetic is the same as on one thread.
    workerCounts.assign(static_cast<std::size_t>(workerCount()), {});
    shareOut(n, [&](int worker, std::size_t begin, std::size_t end, const dtNavMeshQuery& q) {
        const NavMeshWorld::FollowCounts c = steerRange(begin, end, dt, q);
        workerCounts[static_cast<std::size_t>(worker)].members += c.members;
        workerCounts[static_cast<std::size_t>(worker)].candidates += c.candidates;
    });
    for (const NavMeshWorld::FollowCounts& c : workerCounts) {
        followCounts.members += c.members;
        followCounts.candidates += c.candidates;
    }
}

namespace {

// What the neighbour sums read of the start-of-step grid and lanes, taken once for a pass over
// the members: none of it changes while they move, but the calls between members (surface
// moves, detours) would otherwise make the compiler read it all again for each one.
struct NearGrid {
    using Span = NavMeshWorld::Impl::Span;
    const float *px, *pz, *vx, *vz, *rad;
    const unsigned char* movable;
    const float *nearX, *nearZ, *nearR, *nearVx, *nearVz;
    const unsigned char* nearMove;
    const int *entries, *start, *entryOf;
    const Span* spans;
    const int *wideBegin, *wideEnd;
    std::size_t n;
    float small, minX, minZ, inv;
    int nx, nz;
    explicit NearGrid(const NavMeshWorld::Impl& m)
        : px(m.px.data()), pz(m.pz.data()), vx(m.vx.data()), vz(m.vz.data()), rad(m.rad.data()),
          movable(m.movable.data()), nearX(m.grid.nearX.data()), nearZ(m.grid.nearZ.data()),
          nearR(m.grid.nearR.data()), nearVx(m.grid.nearVx.data()), nearVz(m.grid.nearVz.data()),
          nearMove(m.grid.nearMove.data()), entries(m.grid.entries.data()), start(m.grid.start.data()),
          entryOf(m.grid.entryOf.data()), spans(m.grid.spans.data()), wideBegin(m.grid.wide.data()),
          wideEnd(m.grid.wide.data() + m.grid.wide.size()), n(m.agents.size()), small(m.grid.small),
          minX(m.grid.minX), minZ(m.grid.minZ), inv(1.0f / m.grid.cell), nx(m.grid.nx), nz(m.grid.nz) {}
};

// A member's runs of grid entries: which are within reach, which take the one-pair path, and
// the members' terms, Lanes at a time, with the member's own values spread over the lanes once.
template <int Lanes>
struct NearRuns;

template <>
struct NearRuns<kNearLanes> {
    const float *x, *z, *r, *vx, *vz;
    const unsigned char* move;
    float px, pz, ownVx, ownVz, ri;
    float shares[3];
    NearRuns(const NearGrid& g, float px_, float pz_, float vx_, float vz_, float ri_, unsigned char mi)
        : x(g.nearX), z(g.nearZ), r(g.nearR), vx(g.nearVx), vz(g.nearVz), move(g.nearMove), px(px_), pz(pz_),
          ownVx(vx_), ownVz(vz_), ri(ri_), shares{nearShare(mi, 0), nearShare(mi, 1), nearShare(mi, 2)} {}
    unsigned hits(int e) const { return nearLanes(x + e, z + e, r + e, px, pz, ri, kLook); }
    unsigned special(int e) const { return nearSpecial(r + e); }
    unsigned members(int e, unsigned live, NearTerms& out) const {
        float share[kNearLanes];
        for (int k = 0; k < kNearLanes; ++k) share[k] = shares[move[e + k]];
        return nearMembers(x + e, z + e, vx + e, vz + e, r + e, share, px, pz, ownVx, ownVz, ri, out, live);
    }
};

#if defined(THRONG_NEAR_WIDE)
template <>
struct NearRuns<kWideLanes> {
    const float *x, *z, *r, *vx, *vz;
    const unsigned char* move;
    NearOwnWide own;
    __m256 look, shares;
    NearSeenWide seen; // the run hits() looked at last, for special() and members()
    [[gnu::target("avx")]] NearRuns(const NearGrid& g, float px, float pz, float ownVx, float ownVz, float ri,
                                    unsigned char mi)
        : x(g.nearX), z(g.nearZ), r(g.nearR), vx(g.nearVx), vz(g.nearVz), move(g.nearMove),
          own(nearOwnWide(px, pz, ownVx, ownVz, ri)), look(_mm256_set1_ps(kLook)),
          shares(nearShareClasses(mi)), seen{look, look, look, look} {}
    [[gnu::target("avx")]] unsigned hits(int e) {
        seen = nearSeenWide(x + e, z + e, r + e, own);
        return nearLanesWideSeen(seen, look);
    }
    [[gnu::target("avx")]] unsigned special(int) const { return nearSpecialWideSeen(seen); }
    [[gnu::target("avx")]] unsigned members(int e, unsigned live, NearTermsOf<kWideLanes>& out) const {
        return nearMembersWideSeen(seen, vx + e, vz + e, nearSharesWide(move + e, shares), own, out, live);
    }
};
#endif

// Neighbours as they stood and moved at the start of the step, so the result does not depend
// on which member moves first: overlaps are pushed apart, and a neighbour on a closing course
// makes both turn aside, each to its own side of the pass.
//
// The window's entries are visited row by row, each row one run of cells in item order, and
// every sum is added up in that order. The lanes first sort out the entries within reach, the
// pushes and turns of the members among them come Lanes at a time (a lane's terms do not depend
// on its neighbours'), and the rest (circles, items in several cells, members stacked on our
// spot) take the one-pair path in their place.
template <int Lanes>
[[gnu::always_inline]] inline NearSums nearSumsOf(const NearGrid& g, std::size_t i, float ownX, float ownZ,
                                                  std::size_t& candidates) {
    using Span = NearGrid::Span;
    const std::size_t n = g.n;
    const float *px = g.px, *pz = g.pz, *vx = g.vx, *vz = g.vz;
    const float* rad = g.rad;
    const unsigned char* movable = g.movable;
    NearSums s;
    // The sums are kept apart from s, so that they stay in registers through the runs.
    float cx = 0.0f, cz = 0.0f, sx = 0.0f, sz = 0.0f;
    const float ri = rad[i];
    const float ownPx = px[i], ownPz = pz[i], ownVx = vx[i], ownVz = vz[i];
    // A neighbour as the lanes hold it at the start of the step.
    auto visit = [&](int item) {
        const auto j = static_cast<std::size_t>(item);
        const bool circle = j >= n;
        const float minD = ri + rad[j];
        const float dx = ownPx - px[j], dz = ownPz - pz[j];
        const float d2 = dx * dx + dz * dz;
        const float watch = minD + kLook;
        if (circle) {
            // Kept out after the move; a member heading into one turns aside like from
            // a neighbour standing still.
            if (s.circleCount < kNearCircles)
                s.circles[s.circleCount++] = static_cast<int>(j - n);
            else
                s.allCircles = true;
            if (d2 >= watch * watch) return;
        } else if (d2 >= watch * watch) {
            return;
        } else if (d2 < minD * minD) {
            const float share = nearShare(movable[i], movable[j]);
            if (d2 < kStacked) {
                // Stacked on one spot: split along a direction fixed by the pair's order.
                const float ang =
                    (i < j ? 0.0f : 3.14159265f) + static_cast<float>(std::min(i, j) % 16) * 0.3927f;
                cx += std::cos(ang) * minD * share;
                cz += std::sin(ang) * minD * share;
                return;
            }
            nearPush(dx, dz, d2, minD, share, cx, cz);
        }
        // Courses as they moved, except against a circle, where our seek shows the course
        // better: pressed against it, we hardly move at all. (Against members the seek would
        // turn a member aside from the ones it must shoulder past into its slot.)
        nearSide(dx, dz, d2, minD, (circle ? ownX : ownVx) - vx[j], (circle ? ownZ : ownVz) - vz[j], sx, sz);
    };
    const float reach = ri + g.small + kLook;
    const float inv = g.inv;
    const int x0 = std::clamp(static_cast<int>((ownPx - reach - g.minX) * inv), 0, g.nx - 1);
    const int x1 = std::clamp(static_cast<int>((ownPx + reach - g.minX) * inv), 0, g.nx - 1);
    const int z0 = std::clamp(static_cast<int>((ownPz - reach - g.minZ) * inv), 0, g.nz - 1);
    const int z1 = std::clamp(static_cast<int>((ownPz + reach - g.minZ) * inv), 0, g.nz - 1);
    const int* entries = g.entries;
    NearTermsOf<Lanes> terms;
    NearRuns<Lanes> runs(g, ownPx, ownPz, ownVx, ownVz, ri, movable[i]);
    const int self = g.entryOf[i]; // the member's own entry, left out of the hits
    // One row of the window is one run of entries, from the starts of its first cell and of
    // the cell after its last.
    const int* row = g.start + static_cast<std::ptrdiff_t>(z0) * g.nx + x0;
    const int width = x1 + 1 - x0;
    int seen = 0;
    for (int gz = z0; gz <= z1; ++gz, row += g.nx) {
        const int begin = row[0], end = row[width];
        seen += end - begin;
        for (int e0 = begin; e0 < end; e0 += Lanes) {
            unsigned hits = runs.hits(e0);
            if (end - e0 < Lanes) hits &= (1u << (end - e0)) - 1u;
            if (static_cast<unsigned>(self - e0) < static_cast<unsigned>(Lanes)) hits &= ~(1u << (self - e0));
            if (hits == 0) continue;
            // Members' terms Lanes at a time; circles, items in several cells and members
            // stacked on our spot take the one-pair path, all in the entries' order.
            const unsigned plain = hits & ~runs.special(e0);
            const unsigned stacked = plain != 0 ? runs.members(e0, plain, terms) : 0u;
            const unsigned lanes = plain & ~stacked; // the hits whose terms the lanes hold
            // Lanes that hold +0 terms change no sum: only the others are added.
            if (lanes != 0) hits &= ~(lanes & ~terms.adds);
            for (; hits != 0; hits &= hits - 1u) {
                const int k = std::countr_zero(hits), e = e0 + k;
                if (lanes >> k & 1u) {
                    cx += terms.cx[k];
                    cz += terms.cz[k];
                    sx += terms.sx[k];
                    sz += terms.sz[k];
                    continue;
                }
                const int code = entries[e];
                if (code < 0) {
                    // An item in several cells counts once: in the first cell both squares share.
                    const Span& sp = g.spans[-1 - code];
                    if (sp.cx == std::max(x0, sp.ox) && gz == std::max(z0, sp.oz)) visit(sp.item);
                } else if (static_cast<std::size_t>(code) != i) {
                    visit(code);
                }
            }
        }
    }
    candidates += static_cast<std::size_t>(seen);
    for (const int* w = g.wideBegin; w != g.wideEnd; ++w) {
        if (static_cast<std::size_t>(*w) == i) continue;
        visit(*w);
    }
    s.cx = cx;
    s.cz = cz;
    s.sx = sx;
    s.sz = sz;
    return s;
}

#if defined(THRONG_NEAR_WIDE)
[[gnu::target("avx")]] NearSums nearSumsWide(const NavMeshWorld::Impl& m, std::size_t i, float ownX,
                                             float ownZ, std::size_t& candidates) {
    return nearSumsOf<kWideLanes>(NearGrid(m), i, ownX, ownZ, candidates);
}
#endif

} // namespace

NearSums NavMeshWorld::Impl::nearSums(std::size_t i, float ownX, float ownZ, std::size_t& candidates,
                                      bool wide) const {
#if defined(THRONG_NEAR_WIDE)
    if (wide) return nearSumsWide(*this, i, ownX, ownZ, candidates);
#else
    (void)wide;
#endif
    return nearSumsOf<kNearLanes>(NearGrid(*this), i, ownX, ownZ, candidates);
}

// The members' moves with their neighbour sums Lanes at a time, the sums inlined: built once
// for the plain processor and once for the eight-lane one, so that the member's loop keeps the
// grid's and the lanes' values at hand between members.
template <int Lanes>
[[gnu::always_inline]] inline NavMeshWorld::FollowCounts
NavMeshWorld::Impl::steerMembers(std::size_t first, std::size_t last, float dt, const dtNavMeshQuery& q) {
    NavMeshWorld::FollowCounts counts;
    const NearGrid view(*this);
    NavMeshAgent* const* const all = agents.data();
    const unsigned char* const wants = wantsPlan.data();
    const PolyShape* const shapeAt = shapes.data();
    const std::size_t shapeCount = shapes.size();
    const dtPolyRef base = tileBase;
    for (std::size_t i = first; i < last; ++i) {
        readAhead(all, i, last);
        NavMeshAgent& a = *all[i];
        if (a.steering != NavSteering::Follow || !a.onMesh_) continue;
        ++counts.members;

        // Seek: straight at the target (or the next detour corner), braking so that it comes
        // to rest at the stopping distance without overshooting.
        Vec3 want(0.0f);
        if (a.hasDestination_ && a.targetValid_ && !a.isStopped) {
            if (wants[i] == 2) planDetour(a, q);
            const bool corner = a.cornerIndex_ < a.cornerCount_;
            const Vec3 aim = corner ? a.corners_[a.cornerIndex_] : a.target_;
            const float tx = aim.x - a.position_.x, tz = aim.z - a.position_.z;
            const float d = std::sqrt(tx * tx + tz * tz);
            // Aiming at the target itself, d is already flat()'s distance to it, to the bit.
            const float room =
                (corner ? flat(a.target_, a.position_) : d) - std::max(0.0f, a.stoppingDistance);
            if (room > 1e-3f && d > 1e-6f) {
                const float brake = std::sqrt(2.0f * std::max(a.acceleration, 1e-3f) * room);
                const float s = std::min({std::max(a.speed, 0.0f), brake, room / dt, d / dt});
                want = Vec3(tx / d * s, 0.0f, tz / d * s);
            }
        }
        a.desiredVelocity_ = want;
        Vec3 dv = want - a.steerVelocity_;
        const float maxDv = std::max(a.acceleration, 0.0f) * dt;
        const float dvl = glm::length(dv);
        if (dvl > maxDv) dv *= maxDv / dvl;
        a.steerVelocity_ += dv;
        // Never step past the target itself.
        if (a.hasDestination_ && a.targetValid_ && a.cornerIndex_ >= a.cornerCount_) {
            const float tx = a.target_.x - a.position_.x, tz = a.target_.z - a.position_.z;
            const float sx = a.steerVelocity_.x * dt, sz = a.steerVelocity_.z * dt;
            if (sx * sx + sz * sz > tx * tx + tz * tz) a.steerVelocity_ = Vec3(tx / dt, 0.0f, tz / dt);
        }

        const float ri = view.rad[i];
        const NearSums near =
            nearSumsOf<Lanes>(view, i, a.steerVelocity_.x, a.steerVelocity_.z, counts.candidates);
        float cx = near.cx, cz = near.cz, sx = near.sx, sz = near.sz;
        const float cl = std::sqrt(cx * cx + cz * cz);
        if (cl > ri) {
            cx *= ri / cl;
            cz *= ri / cl;
        }
        const float sl = std::sqrt(sx * sx + sz * sz), sideMax = kSideMax * std::max(a.speed, 0.0f);
        if (sl > sideMax) {
            sx *= sideMax / sl;
            sz *= sideMax / sl;
        }

        const Vec3 from = a.position_;
        float nx = from.x + (a.steerVelocity_.x + sx) * dt + cx;
        float nz = from.z + (a.steerVelocity_.z + sz) * dt + cz;
        // The grid search covered circles within reach of the start; a longer move checks all.
        const float mvx = nx - from.x, mvz = nz - from.z;
        if (near.allCircles || mvx * mvx + mvz * mvz > kLook * kLook)
            pushOutOfCircles(nx, nz, ri);
        else if (near.circleCount > 0)
            pushOutOf(nx, nz, ri, near.circles, near.circleCount);
        dtPolyRef ref = a.poly_;
        // slide(), with the polygons' shapes held for the pass.
        const dtPolyRef ip = ref - base;
        const PolyShape* const s = ip < shapeCount ? shapeAt + ip : nullptr;
        const Vec3 to = s && s->level && insideShape(*s, nx, nz)
                            ? Vec3(nx, s->y, nz)
                            : slideOver(ref, from, Vec3(nx, from.y, nz), &q, false);
        a.poly_ = ref;
        // A seek that keeps losing most of its way (to walls, circles or other agents) is held up.
        const float seekX = a.steerVelocity_.x * dt, seekZ = a.steerVelocity_.z * dt;
        const float seek2 = seekX * seekX + seekZ * seekZ;
        const float made = (to.x - from.x) * seekX + (to.z - from.z) * seekZ;
        if (seek2 > kBlockedSpeed * kBlockedSpeed * dt * dt && made < 0.5f * seek2)
            a.blockedTime_ += dt;
        else
            a.blockedTime_ = std::max(0.0f, a.blockedTime_ - dt);
        a.velocity_ = (to - from) / dt;
        a.velocity_.y = 0.0f;
        a.position_ = to;
        writeTransform(a);
    }
    return counts;
}

namespace {
#if defined(THRONG_NEAR_WIDE)
[[gnu::target("avx")]] NavMeshWorld::FollowCounts steerMembersWide(NavMeshWorld::Impl& m, std::size_t first,
                                                                   std::size_t last, float dt,
                                                                   const dtNavMeshQuery& q) {
    return m.steerMembers<kWideLanes>(first, last, dt, q);
}
#endif
} // namespace

NavMeshWorld::FollowCounts NavMeshWorld::Impl::steerRange(std::size_t first, std::size_t last, float dt,
                                                          const dtNavMeshQuery& q) {
#if defined(THRONG_NEAR_WIDE)
    if (nearWideSupported()) return steerMembersWide(*this, first, last, dt, q);
#endif
    return steerMembers<kNearLanes>(first, last, dt, q);
}

} // namespace throng
