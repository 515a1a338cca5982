// A lean reference for the crowd frame, run on a snapshot of the same members as the arena's
// match frame (BM_MatchFrame), so the distance between the game and plain arrays is measured in
// every run. Per physics step: a counting-sort grid over the members, the same seek, separation
// and sidestep maths as the follow steering, one point-in-polygon test per move (a slide along
// the surface when it leaves its polygon), and a list of touching trigger pairs of different
// teams; per frame: the locomotion's turn and run blend from a stored heading.
//
// What it leaves out: the leaders (their slots stand where they were at the snapshot) and the
// rivals' state machines, houses and their obstacle circles, detours round walls, transforms,
// components' steps, trigger event delivery and conversions, and the HUD.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "arena_match.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/collider.h"

using namespace throng;
using bench::ArenaMatch;

namespace {

constexpr float kStep = 0.02f;
// kLook is how far beyond touching a neighbour still matters, kHorizon the seconds ahead in which
// a contact counts, and kSidePad the extra clearance wanted in passing. The sidestep takes
// kSideShare of the relative speed and is capped at kSideMax of the member's own speed.
constexpr float kLook = 1.0f, kHorizon = 0.5f, kSidePad = 0.2f, kSideShare = 0.5f, kSideMax = 0.6f;
constexpr float kPushShare = 0.35f;

// One array per property, where index i is the same member in each, so the member arrays must grow
// together. The velocity vx, vz is what the member really moved at in the last step, while svx,
// svz is the seek velocity alone, without pushes, sidesteps or slides. steer moves the members,
// triggerPairs then reads the new positions, and locomotion reads the resulting velocities.
struct LeanCrowd {
    // Members, in the order they were snapshot.
    std::vector<float> x, z, vx, vz, svx, svz, tx, tz, r, speed, accel, stop, trig, yaw, forward;
    std::vector<std::uint8_t> team;
    // The mesh polygon each member was last known to stand on; steer replaces it only when a move
    // leaves that polygon.
    std::vector<dtPolyRef> poly;
    // Grid, rebuilt every step: members sorted by cell, their start state copied alongside.
    float cell = 1.0f, minX = 0.0f, minZ = 0.0f;
    int nx = 1, nz = 1;
    // Cell c holds the members order[start[c]] up to but not including order[start[c + 1]]. cellOf
    // goes by member index, order by place in the grid.
    std::vector<int> start, order, cellOf;
    // Copies in grid order, so the neighbour loop in steer reads consecutive memory instead of
    // jumping through order.
    std::vector<float> gx, gz, gvx, gvz, gr;
    std::vector<float> newX, newZ;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;

    // Borrowed from the navigation world and not freed here; the query and inside both read it, so
    // it has to outlive the crowd.
    const dtNavMesh* mesh = nullptr;
    std::unique_ptr<dtNavMeshQuery, void (*)(dtNavMeshQuery*)> query{nullptr, dtFreeNavMeshQuery};
    dtQueryFilter filter;

    std::size_t size() const { return x.size(); }

    // Counting sort of the members into square cells over their bounding box. It reads px[0]
    // first, so the crowd must not be empty.
    void buildGrid(float cellSize, const std::vector<float>& px, const std::vector<float>& pz) {
        const std::size_t n = size();
        float lox = px[0], hix = px[0], loz = pz[0], hiz = pz[0];
        for (std::size_t i = 1; i < n; ++i) {
            lox = std::min(lox, px[i]), hix = std::max(hix, px[i]);
            loz = std::min(loz, pz[i]), hiz = std::max(hiz, pz[i]);
        }
        cell = cellSize;
        minX = lox, minZ = loz;
        // The extra cell takes the member on the far edge: a width of 10 with cells of 1 needs
        // columns 0 to 10.
        nx = static_cast<int>((hix - lox) / cell) + 1;
        nz = static_cast<int>((hiz - loz) / cell) + 1;
        // Counts are stored one place to the right, so the running sum turns them into first
        // positions: cells with 2, 0 and 3 members give 0, 2, 2, 5. The last entry closes the last
        // cell.
        start.assign(static_cast<std::size_t>(nx * nz) + 1, 0);
        cellOf.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const int c =
                static_cast<int>((pz[i] - minZ) / cell) * nx + static_cast<int>((px[i] - minX) / cell);
            cellOf[i] = c;
            ++start[static_cast<std::size_t>(c) + 1];
        }
        for (std::size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
        order.resize(n);
        // A moving write position per cell, kept apart so that start stays intact for the lookups.
        // Members of one cell stay in index order.
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (std::size_t i = 0; i < n; ++i)
            order[static_cast<std::size_t>(fill[static_cast<std::size_t>(cellOf[i])]++)] =
                static_cast<int>(i);
    }

    // The point is inside a convex polygon when it lies on the same side of every edge. Checking
    // for mixed signs works for either winding, and a point on an edge counts as inside. Height is
    // ignored, and a reference the mesh rejects counts as outside.
    bool inside(dtPolyRef ref, float px, float pz) const {
        const dtMeshTile* tile = nullptr;
        const dtPoly* p = nullptr;
        if (dtStatusFailed(mesh->getTileAndPolyByRef(ref, &tile, &p))) return false;
        bool pos = false, neg = false;
        for (int i = 0, j = p->vertCount - 1; i < p->vertCount; j = i++) {
            const float* vi = &tile->verts[p->verts[i] * 3];
            const float* vj = &tile->verts[p->verts[j] * 3];
            const float c = (vi[0] - vj[0]) * (pz - vj[2]) - (vi[2] - vj[2]) * (px - vj[0]);
            pos |= c > 0;
            neg |= c < 0;
        }
        return !(pos && neg);
    }

    // Works out every member's new position from the state at the start of the step and writes
    // them all back at the end, so the result for one member does not depend on who was handled
    // before it.
    void steer(float dt) {
        const std::size_t n = size();
        float maxR = 0.0f;
        for (float v : r) maxR = std::max(maxR, v);
        buildGrid(std::max(0.5f, 2.0f * maxR), x, z);
        gx.resize(n), gz.resize(n), gvx.resize(n), gvz.resize(n), gr.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            const auto i = static_cast<std::size_t>(order[k]);
            gx[k] = x[i], gz[k] = z[i], gvx[k] = vx[i], gvz[k] = vz[i], gr[k] = r[i];
        }
        newX.resize(n), newZ.resize(n);
        const float inv = 1.0f / cell;
        for (std::size_t k = 0; k < n; ++k) {
            const auto i = static_cast<std::size_t>(order[k]);
            // Seek.
            float wx = 0.0f, wz = 0.0f;
            const float ax = tx[i] - x[i], az = tz[i] - z[i];
            // room is the distance left before the stopping distance. Without any, the wanted
            // velocity stays zero and the member brakes within its acceleration limit.
            const float d = std::sqrt(ax * ax + az * az), room = d - stop[i];
            if (room > 1e-3f && d > 1e-6f) {
                // The lowest of top speed, the speed from which it can still brake in the room
                // left, and the speeds that would cover the room or the whole distance in this
                // step. With acceleration 30 and room 0.15, braking allows 3 while room / dt
                // allows 7.5.
                const float s = std::min({speed[i], std::sqrt(2.0f * accel[i] * room), room / dt, d / dt});
                wx = ax / d * s, wz = az / d * s;
            }
            float dvx = wx - svx[i], dvz = wz - svz[i];
            // Limits the change of velocity, not the velocity: acceleration 30 allows 0.6 per step
            // of 0.02 s.
            const float dvl = std::sqrt(dvx * dvx + dvz * dvz), maxDv = accel[i] * dt;
            if (dvl > maxDv) dvx *= maxDv / dvl, dvz *= maxDv / dvl;
            svx[i] += dvx, svz[i] += dvz;
            // Separation and sidestep, against the start-of-step state.
            float cx = 0.0f, cz = 0.0f, sx = 0.0f, sz = 0.0f;
            // Uses the largest radius because a neighbour's own is not known until it is read; the
            // exact distance test follows in the loop.
            const float reach = r[i] + maxR + kLook;
            const int x0 = std::clamp(static_cast<int>((x[i] - reach - minX) * inv), 0, nx - 1);
            const int x1 = std::clamp(static_cast<int>((x[i] + reach - minX) * inv), 0, nx - 1);
            const int z0 = std::clamp(static_cast<int>((z[i] - reach - minZ) * inv), 0, nz - 1);
            const int z1 = std::clamp(static_cast<int>((z[i] + reach - minZ) * inv), 0, nz - 1);
            // Cells of a row are consecutive in the grid, so the columns x0 to x1 form one
            // unbroken range.
            for (int row = z0; row <= z1; ++row)
                for (int e = start[static_cast<std::size_t>(row * nx + x0)],
                         end = start[static_cast<std::size_t>(row * nx + x1 + 1)];
                     e < end; ++e) {
                    const auto q = static_cast<std::size_t>(e);
                    // q is a place in the grid, so it is compared with k and not with the member
                    // index i.
                    if (q == k) continue;
                    const float dx = x[i] - gx[q], dz = z[i] - gz[q], d2 = dx * dx + dz * dz;
                    const float minD = r[i] + gr[q], watch = minD + kLook;
                    if (d2 >= watch * watch) continue;
                    // Overlapping members are pushed straight apart. Two at the same point have no
                    // direction to part in, so they are left out.
                    if (d2 < minD * minD && d2 > 1e-8f) {
                        const float dd = std::sqrt(d2), push = (minD - dd) * kPushShare / dd;
                        cx += dx * push, cz += dz * push;
                    }
                    const float ux = vx[i] - gvx[q], uz = vz[i] - gvz[q], u2 = ux * ux + uz * uz;
                    // Positive while the gap is shrinking. Pairs moving apart, or slower than 0.5
                    // relative to each other, need no sidestep.
                    const float closing = -(dx * ux + dz * uz);
                    if (u2 < 0.25f || closing <= 0.0f) continue;
                    // The gap divided by the approach speed. Distance 1.5, touching distance 1 and
                    // a head-on speed of 4 give closing 6 and t = 0.125 s.
                    const float dist = std::sqrt(d2), t = std::max(0.0f, dist - minD) * dist / closing;
                    if (t >= kHorizon) continue;
                    // tc is the time of closest approach and (mx, mz) the offset between the two
                    // at that moment; a pass with enough clearance is ignored.
                    const float tc = closing / u2, mx = dx + ux * tc, mz = dz + uz * tc;
                    const float m2 = mx * mx + mz * mz, clear = minD + kSidePad;
                    if (m2 >= clear * clear) continue;
                    const float m = std::sqrt(m2), u = std::sqrt(u2);
                    // On a dead-on course the offset has no usable direction, so the step goes
                    // square to the relative velocity. The other member sees that velocity
                    // reversed and steps to the opposite side.
                    float ex = uz / u, ez = -ux / u;
                    if (m > 1e-3f) ex = mx / m, ez = mz / m;
                    // Stronger the sooner the contact and the closer the pass. The head-on pair
                    // above gets 0.75 * 1 * 0.5 * 4 = 1.5.
                    const float w = (1.0f - t / kHorizon) * (clear - m) / clear * kSideShare * u;
                    sx += ex * w, sz += ez * w;
                }
            // Many neighbours can add up, so the summed push is held to the member's own radius
            // and the sidestep to a share of its speed.
            const float cl = std::sqrt(cx * cx + cz * cz);
            if (cl > r[i]) cx *= r[i] / cl, cz *= r[i] / cl;
            const float sl = std::sqrt(sx * sx + sz * sz), sideMax = kSideMax * speed[i];
            if (sl > sideMax) sx *= sideMax / sl, sz *= sideMax / sl;
            // The sidestep is a velocity for this step only and is not kept in svx, svz, so it
            // cannot build up. The push is already a distance and is not scaled by dt.
            float nxp = x[i] + (svx[i] + sx) * dt + cx, nzp = z[i] + (svz[i] + sz) * dt + cz;
            // One point-in-polygon test; leaving the polygon slides along the surface.
            if (!inside(poly[i], nxp, nzp)) {
                // Heights are left at 0, since only x and z of the result are used.
                const float from[3] = {x[i], 0.0f, z[i]}, to[3] = {nxp, 0.0f, nzp};
                float res[3];
                dtPolyRef visited[16];
                int count = 0;
                if (dtStatusSucceed(
                        query->moveAlongSurface(poly[i], from, to, &filter, res, visited, &count, 16)) &&
                    count > 0) {
                    // The last polygon visited is where the slide ended, and the next step's
                    // inside test starts from it.
                    poly[i] = visited[count - 1];
                    nxp = res[0], nzp = res[2];
                } else {
                    // If the slide fails, the member stays where it was, on the same polygon.
                    nxp = x[i], nzp = z[i];
                }
            }
            newX[i] = nxp, newZ[i] = nzp;
        }
        for (std::size_t i = 0; i < n; ++i) {
            // Velocity is taken from the distance really covered, so pushes and slides show in
            // what neighbours and locomotion read.
            vx[i] = (newX[i] - x[i]) / dt, vz[i] = (newZ[i] - z[i]) / dt;
            x[i] = newX[i], z[i] = newZ[i];
        }
    }

    // Touching trigger spheres of different teams, as (lower, higher) index pairs.
    void triggerPairs() {
        float maxT = 0.0f;
        for (float v : trig) maxT = std::max(maxT, v);
        // Sorts again because steer has moved everyone. A cell is at least as wide as the largest
        // possible reach, so touching members are in the same or adjoining cells and a block of
        // three by three is enough.
        buildGrid(std::max(0.25f, 2.0f * maxT), x, z);
        pairs.clear();
        const std::size_t n = size();
        for (std::size_t k = 0; k < n; ++k) {
            const auto i = static_cast<std::size_t>(order[k]);
            const int c = cellOf[i], cx = c % nx, cz = c / nx;
            for (int row = std::max(0, cz - 1); row <= std::min(nz - 1, cz + 1); ++row)
                for (int e = start[static_cast<std::size_t>(row * nx + std::max(0, cx - 1))],
                         end = start[static_cast<std::size_t>(row * nx + std::min(nx - 1, cx + 1) + 1)];
                     e < end; ++e) {
                    const auto j = static_cast<std::size_t>(order[static_cast<std::size_t>(e)]);
                    // Each pair is met from both sides; keeping only the higher j records it once
                    // and also skips the member itself.
                    if (j <= i || team[j] == team[i]) continue;
                    const float dx = x[i] - x[j], dz = z[i] - z[j], reach = trig[i] + trig[j];
                    if (dx * dx + dz * dz < reach * reach)
                        pairs.emplace_back(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
                }
        }
    }

    void locomotion(float frameDt) {
        // At 60 frames a second this is 6 degrees a frame.
        const float maxStep = 2.0f * 3.14159265f * frameDt; // 360 degrees a second
        for (std::size_t i = 0; i < size(); ++i) {
            const float s = std::sqrt(vx[i] * vx[i] + vz[i] * vz[i]);
            forward[i] = std::clamp(s / std::max(speed[i], 1e-3f), 0.0f, 1.0f);
            // A member at rest keeps its heading, as a velocity near zero gives no direction.
            if (s <= 1e-3f) continue;
            // Wrapping the difference to half a turn either way makes the member turn the short
            // way: from 170 to -170 degrees is +20, not -340.
            float delta = std::remainder(std::atan2(vx[i], vz[i]) - yaw[i], 2.0f * 3.14159265f);
            yaw[i] += std::clamp(delta, -maxStep, maxStep);
        }
    }
};

// Copies the members' state out of the scene, team by team with the player's as 0. A member
// without an agent or sphere, or with no mesh polygon nearby, is skipped before anything is
// stored, which keeps the arrays the same length.
LeanCrowd snapshot(ArenaMatch& match) {
    LeanCrowd c;
    NavMeshWorld& nav = NavMeshWorld::of(match.scene);
    c.mesh = nav.detourMesh();
    c.query.reset(dtAllocNavMeshQuery());
    c.query->init(c.mesh, 2048);
    std::vector<std::string> tags{kPlayerTeam};
    for (const auto& rival : GameManager::instance->enemyControls) tags.push_back(rival->teamTag);
    for (std::size_t t = 0; t < tags.size(); ++t)
        for (GameObject* m : match.scene.findWithTag(tags[t])) {
            const auto* a = m->getComponent<NavMeshAgent>();
            const auto* s = m->getComponent<SphereCollider>();
            if (!a || !s) continue;
            const Vec3 p = m->transform().position(), v = a->velocity(), d = a->destination();
            const float ext[3] = {1.0f, 2.0f, 1.0f};
            dtPolyRef ref = 0;
            float at[3];
            // The search can succeed and still find nothing, leaving the reference 0, so both are
            // checked.
            if (dtStatusFailed(c.query->findNearestPoly(&p.x, ext, &c.filter, &ref, at)) || !ref) continue;
            c.x.push_back(p.x), c.z.push_back(p.z), c.vx.push_back(v.x), c.vz.push_back(v.z);
            c.svx.push_back(v.x), c.svz.push_back(v.z), c.tx.push_back(d.x), c.tz.push_back(d.z);
            c.r.push_back(a->radius), c.speed.push_back(a->speed), c.accel.push_back(a->acceleration);
            c.stop.push_back(a->stoppingDistance), c.trig.push_back(s->radius);
            // Headings start at 0 instead of the member's real one, so the first frames may
            // include extra turning.
            c.yaw.push_back(0.0f), c.forward.push_back(0.0f);
            c.team.push_back(static_cast<std::uint8_t>(t));
            c.poly.push_back(ref);
        }
    return c;
}

// Frames of 1/60 s with 0.02 s physics steps, as the scene runs them.
void BM_LeanKernel(benchmark::State& state) {
    ArenaMatch match(static_cast<int>(state.range(0)), 5);
    for (int f = 0; f < 120; ++f) match.scene.tick(bench::kFrame); // the same fall-in as the match
    LeanCrowd crowd = snapshot(match);
    double owed = 0.0;
    std::vector<double> ms;
    std::size_t pairs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Unspent time carries over to the next frame. The first frame owes 0.0167 s and runs no
        // step; the second owes 0.0333 s, runs one and leaves 0.0133 s.
        for (owed += bench::kFrame; owed >= kStep; owed -= kStep) {
            crowd.steer(kStep);
            crowd.triggerPairs();
        }
        crowd.locomotion(bench::kFrame);
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        // On a frame without a step this is still the previous step's list.
        pairs = crowd.pairs.size();
    }
    std::sort(ms.begin(), ms.end());
    const double members = static_cast<double>(crowd.size()), median = ms[ms.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["members"] = members;
    // Time per member for a whole median frame, not for a physics step.
    state.counters["us_per_member"] = median * 1000.0 / std::max(members, 1.0);
    state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_LeanKernel)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

} // namespace
