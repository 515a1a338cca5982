// Lean steering for crowd members: straight towards the destination over the mesh surface,
// kept apart on a uniform grid, out of obstacle circles. One surface query per member and
// step at most, usually none (the move stays inside the member's polygon).
#include <algorithm>
#include <cmath>

#include "platform/core/scene.h"
#include "platform/nav/nav_world_impl.h"

namespace throng {

namespace {

constexpr float kTargetJump = 4.0f;   // farther target moves are snapped afresh, not slid
constexpr float kSlideSlack = 0.25f;  // a slid target this far short of the wish is re-snapped
constexpr float kPushShare = 0.35f;   // part of an overlap each member resolves per step
constexpr float kBlockedDelay = 0.1f; // walled in this long: plan a way round
constexpr float kDetourLife = 1.0f;   // a detour is re-planned at most this often
constexpr int kDetoursPerStep = 48;   // path searches allowed per step, in creation order

float flat(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace

// Keeps target_ on the mesh as the destination moves: inside the same polygon it is free,
// a short move slides over the surface, anything else is a nearest-point search.
void NavMeshWorld::Impl::retargetFollow(NavMeshAgent& a) {
    a.destinationDirty_ = false;
    const Vec3 d = a.destination_;
    if (a.targetValid_) {
        if (pointInPoly(a.targetPoly_, d.x, d.z)) {
            a.target_ = Vec3(d.x, heightAt(a.targetPoly_, d), d.z);
            return;
        }
        const float jx = d.x - a.target_.x, jz = d.z - a.target_.z;
        if (jx * jx + jz * jz < kTargetJump * kTargetJump) {
            dtPolyRef ref = a.targetPoly_;
            const Vec3 to(d.x, a.target_.y, d.z);
            const Vec3 r = slide(ref, a.target_, to);
            const float sx = d.x - r.x, sz = d.z - r.z;
            if (sx * sx + sz * sz < kSlideSlack * kSlideSlack) {
                a.target_ = r;
                a.targetPoly_ = ref;
                return;
            }
        }
    }
    dtPolyRef ref = 0;
    Vec3 at;
    if (nearest(d, Vec3(snapExtent, std::max(snapExtent, input.agentHeight * 2.0f), snapExtent), ref, at)) {
        a.target_ = at;
        a.targetPoly_ = ref;
        a.targetValid_ = true;
    }
}

// Members steer straight at their target; only one whose steps keep running into a wall
// searches a path, and then follows its corners until it has a clear run again.
void NavMeshWorld::Impl::planDetour(NavMeshAgent& a) {
    a.cornerCount_ = a.cornerIndex_ = 0;
    a.detourAge_ = 0.0f;
    a.detourGoal_ = a.target_;
    a.blockedTime_ = 0.0f;
    dtPolyRef path[128];
    int n = 0;
    if (dtStatusFailed(
            query->findPath(a.poly_, a.targetPoly_, &a.position_.x, &a.target_.x, &filter, path, &n, 128)) ||
        n == 0)
        return;
    float pts[6 * 3];
    int count = 0;
    if (dtStatusFailed(
            query->findStraightPath(&a.position_.x, &a.target_.x, path, n, pts, nullptr, nullptr, &count, 6)))
        return;
    // Keep the corners between the start and the end; the end is the target itself.
    for (int i = 1; i < count - 1 && a.cornerCount_ < 4; ++i)
        a.corners_[a.cornerCount_++] = Vec3(pts[i * 3], pts[i * 3 + 1], pts[i * 3 + 2]);
}

void NavMeshWorld::Impl::buildGrid() {
    const std::size_t n = agents.size();
    px.resize(n);
    pz.resize(n);
    rad.resize(n);
    movable.resize(n);
    float maxR = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const NavMeshAgent& a = *agents[i];
        px[i] = a.position_.x;
        pz[i] = a.position_.z;
        rad[i] = a.onMesh_ ? std::max(0.0f, a.radius) : -1.0f; // negative: not taking part
        movable[i] = a.steering == NavSteering::Follow && a.updatePosition;
        maxR = std::max(maxR, rad[i]);
    }
    Grid& g = grid;
    g.cell = std::max(0.5f, 2.0f * maxR);
    g.minX = input.groundMin.x - g.cell;
    g.minZ = input.groundMin.z - g.cell;
    g.nx = std::max(1, static_cast<int>((input.groundMax.x - g.minX) / g.cell) + 2);
    g.nz = std::max(1, static_cast<int>((input.groundMax.z - g.minZ) / g.cell) + 2);
    const std::size_t cells = static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.nz);
    g.start.assign(cells + 1, 0);
    g.cellOf.resize(n);
    g.items.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const int cx = std::clamp(static_cast<int>((px[i] - g.minX) / g.cell), 0, g.nx - 1);
        const int cz = std::clamp(static_cast<int>((pz[i] - g.minZ) / g.cell), 0, g.nz - 1);
        g.cellOf[i] = cz * g.nx + cx;
        if (rad[i] >= 0.0f) ++g.start[static_cast<std::size_t>(g.cellOf[i]) + 1];
    }
    for (std::size_t c = 0; c < cells; ++c) g.start[c + 1] += g.start[c];
    g.cursor.assign(g.start.begin(), g.start.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
        if (rad[i] < 0.0f) continue;
        const std::size_t c = static_cast<std::size_t>(g.cellOf[i]);
        g.items[static_cast<std::size_t>(g.cursor[c]++)] = static_cast<int>(i);
    }
}

void NavMeshWorld::Impl::pushOutOfCircles(float& x, float& z, float r) const {
    for (const NavCircle& c : circles) {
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

void NavMeshWorld::Impl::stepFollow(float dt) {
    bool any = false;
    for (const NavMeshAgent* a : agents)
        if (a->steering == NavSteering::Follow && a->onMesh_) any = true;
    if (!any) return;
    buildGrid();
    const Grid& g = grid;
    const std::size_t n = agents.size();
    int detours = 0;
    for (std::size_t i = 0; i < n; ++i) {
        NavMeshAgent& a = *agents[i];
        if (a.steering != NavSteering::Follow || !a.onMesh_) continue;
        if (a.destinationDirty_) retargetFollow(a);

        // Seek: straight at the target (or the next detour corner), braking so that it comes
        // to rest at the stopping distance without overshooting.
        Vec3 want(0.0f);
        if (a.cornerIndex_ < a.cornerCount_) {
            a.detourAge_ += dt;
            const float reach = std::max(0.3f, a.radius);
            while (a.cornerIndex_ < a.cornerCount_ && flat(a.position_, a.corners_[a.cornerIndex_]) < reach)
                ++a.cornerIndex_;
            if (a.detourAge_ > kDetourLife || flat(a.detourGoal_, a.target_) > kTargetJump)
                a.cornerCount_ = a.cornerIndex_ = 0;
        }
        if (a.hasDestination_ && a.targetValid_ && !a.isStopped) {
            if (a.blockedTime_ > kBlockedDelay && a.cornerIndex_ >= a.cornerCount_ &&
                detours < kDetoursPerStep) {
                ++detours;
                planDetour(a);
            }
            const Vec3 aim = a.cornerIndex_ < a.cornerCount_ ? a.corners_[a.cornerIndex_] : a.target_;
            const float tx = aim.x - a.position_.x, tz = aim.z - a.position_.z;
            const float d = std::sqrt(tx * tx + tz * tz);
            const float room = flat(a.target_, a.position_) - std::max(0.0f, a.stoppingDistance);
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

        // Separation from the neighbours' positions at the start of the step, so the result
        // does not depend on which member moves first.
        float cx = 0.0f, cz = 0.0f;
        const float ri = rad[i];
        const float reach = ri + g.cell * 0.5f;
        const int x0 = std::clamp(static_cast<int>((px[i] - reach - g.minX) / g.cell), 0, g.nx - 1);
        const int x1 = std::clamp(static_cast<int>((px[i] + reach - g.minX) / g.cell), 0, g.nx - 1);
        const int z0 = std::clamp(static_cast<int>((pz[i] - reach - g.minZ) / g.cell), 0, g.nz - 1);
        const int z1 = std::clamp(static_cast<int>((pz[i] + reach - g.minZ) / g.cell), 0, g.nz - 1);
        for (int gz = z0; gz <= z1; ++gz) {
            for (int gx = x0; gx <= x1; ++gx) {
                const std::size_t c = static_cast<std::size_t>(gz * g.nx + gx);
                for (int k = g.start[c]; k < g.start[c + 1]; ++k) {
                    const std::size_t j = static_cast<std::size_t>(g.items[static_cast<std::size_t>(k)]);
                    if (j == i) continue;
                    const float minD = ri + rad[j];
                    const float dx = px[i] - px[j], dz = pz[i] - pz[j];
                    const float d2 = dx * dx + dz * dz;
                    if (d2 >= minD * minD) continue;
                    const float share = movable[j] ? kPushShare : 2.0f * kPushShare;
                    if (d2 < 1e-8f) {
                        // Stacked on one spot: split along a direction fixed by the pair's order.
                        const float ang =
                            (i < j ? 0.0f : 3.14159265f) + static_cast<float>(std::min(i, j) % 16) * 0.3927f;
                        cx += std::cos(ang) * minD * share;
                        cz += std::sin(ang) * minD * share;
                        continue;
                    }
                    const float d = std::sqrt(d2);
                    const float push = (minD - d) * share / d;
                    cx += dx * push;
                    cz += dz * push;
                }
            }
        }
        const float cl = std::sqrt(cx * cx + cz * cz);
        if (cl > ri) {
            cx *= ri / cl;
            cz *= ri / cl;
        }

        const Vec3 from = a.position_;
        float nx = from.x + a.steerVelocity_.x * dt + cx;
        float nz = from.z + a.steerVelocity_.z * dt + cz;
        if (!circles.empty()) pushOutOfCircles(nx, nz, ri);
        dtPolyRef ref = a.poly_;
        const Vec3 to = slide(ref, from, Vec3(nx, from.y, nz));
        a.poly_ = ref;
        // Steps that walls cut short mean the straight line is blocked.
        const float wantX = nx - from.x, wantZ = nz - from.z;
        const float wanted2 = wantX * wantX + wantZ * wantZ;
        const float gotX = to.x - from.x, gotZ = to.z - from.z;
        if (wanted2 > 1e-6f && gotX * gotX + gotZ * gotZ < 0.25f * wanted2)
            a.blockedTime_ += dt;
        else
            a.blockedTime_ = std::max(0.0f, a.blockedTime_ - dt);
        a.velocity_ = (to - from) / dt;
        a.velocity_.y = 0.0f;
        a.position_ = to;
        writeTransform(a);
    }
}

} // namespace throng
