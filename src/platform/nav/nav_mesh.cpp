/*
 * Implements the scene-facing calls of the navigation world and the mesh queries beneath them:
 * nearest polygon, point-in-polygon, ground height and moving a point over the surface. Public
 * methods go through one Impl, which holds the mesh, its query, the agent list and the build
 * input. Registering an agent snaps it onto the mesh; a physics step then gathers obstacle circles
 * and hands over to stepAgents. Without a mesh the position queries fail and agents stay
 * registered but off the mesh. The flat polygon shapes and the nearest index are shortcuts tied to
 * the current mesh and are cleared together with it.
 */
#include "platform/nav/nav_mesh.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_world_impl.h"

namespace throng {

NavMeshWorld::NavMeshWorld() : impl_(std::make_unique<Impl>()) {}
NavMeshWorld::NavMeshWorld(Scene& scene) : NavMeshWorld() {
    impl_->scene = &scene;
}
NavMeshWorld::~NavMeshWorld() = default;

NavMeshWorld& NavMeshWorld::of(Scene& scene) {
    if (auto* w = scene.system<NavMeshWorld>()) return *w;
    return scene.addSystem<NavMeshWorld>(scene);
}

// Detour queries keep a raw pointer to their mesh and oneTile points into it, so the mesh itself
// is released last. Agents stay registered and keep their destinations, but lose their polygon
// refs, which mean nothing in another mesh.
void NavMeshWorld::Impl::dropMesh() {
    resetCrowd();
    workerQueries.clear();
    query.reset();
    oneTile = nullptr;
    nearIndex.clear();
    surface.clear();
    shapes.clear();
    mesh.reset();
    for (NavMeshAgent* a : agents) {
        a->onMesh_ = false;
        a->poly_ = a->targetPoly_ = 0;
        a->targetValid_ = false;
    }
}

void NavMeshWorld::levelLoading() {
    impl_->dropMesh();
    impl_->input = NavBuildInput{};
}

bool NavMeshWorld::built() const {
    return impl_->built();
}
const std::string& NavMeshWorld::buildError() const {
    return impl_->buildError;
}
const NavBuildInput& NavMeshWorld::input() const {
    return impl_->input;
}
dtNavMesh* NavMeshWorld::detourMesh() const {
    return impl_->mesh.get();
}
std::size_t NavMeshWorld::agentCount() const {
    return impl_->agents.size();
}
NavMeshWorld::FollowCounts NavMeshWorld::followCounts() const {
    return impl_->followCounts;
}
std::size_t NavMeshWorld::plannedAgentCount() const {
    // Crowd slots can be null, so the vector's size would overstate the number of planned agents.
    return static_cast<std::size_t>(std::count_if(impl_->crowdSlots.begin(), impl_->crowdSlots.end(),
                                                  [](const NavMeshAgent* a) { return a != nullptr; }));
}

bool NavMeshWorld::samplePosition(const Vec3& p, float maxDistance, Vec3& out) const {
    // Written as a negated >= so that a NaN distance is refused along with a negative one.
    if (!impl_->built() || !(maxDistance >= 0.0f)) return false;
    dtPolyRef ref = 0;
    Vec3 found;
    // The extra cell keeps the box from shrinking to nothing at maxDistance 0. With a 0.3 cell
    // such a call may find a point 0.2 away, which the distance test below then rejects.
    const Vec3 ext(maxDistance + impl_->input.cellSize);
    // The search box only narrows the polygons looked at; the point it returns can lie
    // outside it, so the real distance decides.
    if (!impl_->nearest(p, ext, ref, found) || distance(found, p) > maxDistance) return false;
    out = found;
    return true;
}

// True means that a was found on the mesh, not that b was reached: a ray stopped by a wall also
// returns true, with the stopping point in hit. The start may be off by two cells sideways and one
// agent height vertically, so 0.6 and 2.0 with the default input.
bool NavMeshWorld::raycast(const Vec3& a, const Vec3& b, Vec3& hit) const {
    const Impl& m = *impl_;
    if (!m.built()) return false;
    dtPolyRef start = 0;
    Vec3 from;
    if (!m.nearest(a, Vec3(m.input.cellSize * 2.0f, m.input.agentHeight, m.input.cellSize * 2.0f), start,
                   from))
        return false;
    float t = 0.0f, normal[3];
    dtPolyRef path[64];
    int count = 0;
    if (dtStatusFailed(m.query->raycast(start, &from.x, &b.x, &m.filter, &t, normal, path, &count, 64)))
        return false;
    // Detour reports a huge t when the ray meets no wall, so the clamp puts hit at b. With from.x
    // = 0, b.x = 10 and t = 0.4, hit.x is 4.
    if (t > 1.0f) t = 1.0f;
    hit = from + (b - from) * t;
    dtPolyRef last = count > 0 ? path[count - 1] : start;
    // The interpolated height follows the straight line between the end points, so it is replaced
    // by the ground height of the last polygon crossed.
    hit.y = m.heightAt(last, hit);
    return true;
}

void NavMeshWorld::addAgent(NavMeshAgent& agent) {
    Impl& m = *impl_;
    // Registering twice leaves the agent's state untouched instead of resetting it or listing it
    // twice.
    if (std::find(m.agents.begin(), m.agents.end(), &agent) != m.agents.end()) return;
    agent.order_ = agent.gameObject().id();
    // The list stays sorted by object id, which this binary search relies on. An agent enabled
    // late therefore still takes its place by id, not by the time it registered.
    auto at = std::upper_bound(m.agents.begin(), m.agents.end(), agent.order_,
                               [](std::uint64_t key, const NavMeshAgent* a) { return key < a->order_; });
    m.agents.insert(at, &agent);
    agent.world_ = this;
    agent.crowdIndex_ = -1;
    agent.onMesh_ = false;
    agent.steerVelocity_ = agent.velocity_ = agent.desiredVelocity_ = Vec3(0.0f);
    agent.targetValid_ = false;
    // A destination set before registration, or kept from an earlier one, is marked for fresh
    // handling, since any previous target polygon was just invalidated.
    agent.destinationDirty_ = agent.hasDestination_;
    // Must follow the resets above, because a successful snap sets onMesh_ and the position.
    // Without a mesh it returns false and the agent simply waits off the mesh.
    m.snapAgent(agent, agent.transform().position());
}

void NavMeshWorld::removeAgent(NavMeshAgent& agent) {
    Impl& m = *impl_;
    m.removeFromCrowd(agent);
    auto it = std::find(m.agents.begin(), m.agents.end(), &agent);
    if (it != m.agents.end()) m.agents.erase(it);
    agent.onMesh_ = false;
    agent.velocity_ = agent.desiredVelocity_ = agent.steerVelocity_ = Vec3(0.0f);
}

void NavMeshWorld::addObstacle(NavMeshObstacle& obstacle) {
    Impl& m = *impl_;
    if (std::find(m.obstacles.begin(), m.obstacles.end(), &obstacle) == m.obstacles.end())
        m.obstacles.push_back(&obstacle);
    obstacle.world_ = this;
}

void NavMeshWorld::removeObstacle(NavMeshObstacle& obstacle) {
    std::erase(impl_->obstacles, &obstacle);
}

void NavMeshWorld::physicsStep(float dt) {
    Impl& m = *impl_;
    if (!m.built() || m.agents.empty() || dt <= 0.0f) return;
    // Circles are rebuilt from the live transforms in each step, so a moving obstacle is picked up
    // without registering again. Height is dropped, and the centre offset is added without the
    // object's rotation.
    m.circles.clear();
    for (NavMeshObstacle* o : m.obstacles) {
        const Vec3 c = o->transform().position() + o->center;
        m.circles.push_back({c.x, c.z, o->radius});
    }
    m.stepAgents(dt);
}

// ---- queries -------------------------------------------------------------------------------

void NavMeshWorld::Impl::log(const char* line) const {
    if (scene) scene->context().log.write(line);
}

// On failure ref is 0 and out keeps its old value. A null q means the world's own query; that one
// must exist even when the caller passes another.
bool NavMeshWorld::Impl::nearest(const Vec3& p, const Vec3& halfExtents, dtPolyRef& ref, Vec3& out,
                                 const dtNavMeshQuery* q) const {
    ref = 0;
    if (!query) return false;
    const dtNavMeshQuery& on = q ? *q : *query;
    if (nearIndex.usable()) {
        NavNearestIndex::Hit hit;
        if (!nearIndex.find(on, filter, &p.x, &halfExtents.x, hit)) return false;
        ref = hit.ref;
        out = Vec3(hit.pt[0], hit.pt[1], hit.pt[2]);
        return true;
    }
    float pt[3];
    // Detour reports success with a zero ref when the box holds no polygon, so the status alone
    // does not prove a hit.
    if (dtStatusFailed(on.findNearestPoly(&p.x, &halfExtents.x, &filter, &ref, pt)) || ref == 0) return false;
    out = Vec3(pt[0], pt[1], pt[2]);
    return true;
}

namespace {

// Whether the nearest point in the small box is the full search's answer too: every polygon
// the small box leaves out lies farther than `near` across, so a point found closer than that
// (with a little to spare for rounding) is the full search's own. Over a polygon the search
// ranks by height alone (less the climb): dy² bounds it.
bool closeEnough(const Vec3& p, const float* pt, bool over, float near) {
    const float dx = p.x - pt[0], dy = p.y - pt[1], dz = p.z - pt[2];
    const float d2 = over ? dy * dy : dx * dx + dy * dy + dz * dz;
    // The margin is on the squared distance, about 1% in length: with near = 2 the limit is 3.92,
    // so a point must lie within about 1.98.
    return d2 < 0.98f * near * near;
}

} // namespace

// Gives the answer of nearest() for the full box, but tries a narrower box first. near must be
// positive and smaller than both horizontal half extents, otherwise the small box would save
// nothing and the plain search runs.
bool NavMeshWorld::Impl::nearestWithin(const Vec3& p, const Vec3& halfExtents, float near, dtPolyRef& ref,
                                       Vec3& out, const dtNavMeshQuery* q) const {
    if (query && near > 0.0f && near < halfExtents.x && near < halfExtents.z) {
        const dtNavMeshQuery& on = q ? *q : *query;
        // Full height is kept, so a polygon missed by this box but met by the full one can only be
        // farther away sideways, which closeEnough depends on.
        const Vec3 small(near, halfExtents.y, near);
        if (nearIndex.usable()) {
            // The full box's search then looks only at what the small box did not meet.
            NavNearestIndex::Hit hit;
            if (!(nearIndex.find(on, filter, &p.x, &small.x, hit) &&
                  closeEnough(p, hit.pt, hit.over, near)) &&
                !nearIndex.findBeyond(on, filter, &p.x, &halfExtents.x, &small.x, hit)) {
                ref = 0;
                return false;
            }
            ref = hit.ref;
            out = Vec3(hit.pt[0], hit.pt[1], hit.pt[2]);
            return true;
        }
        float pt[3];
        bool over = false;
        dtPolyRef found = 0;
        if (dtStatusSucceed(on.findNearestPoly(&p.x, &small.x, &filter, &found, pt, &over)) && found &&
            closeEnough(p, pt, over, near)) {
            ref = found;
            out = Vec3(pt[0], pt[1], pt[2]);
            return true;
        }
    }
    return nearest(p, halfExtents, ref, out, q);
}

// Puts the agent on the nearest mesh point and invalidates whatever was planned from its old
// place. If both searches fail it stays off the mesh, with its position and transform unchanged.
bool NavMeshWorld::Impl::snapAgent(NavMeshAgent& a, const Vec3& p, const dtNavMeshQuery* q) {
    a.onMesh_ = false;
    if (!built()) return false;
    dtPolyRef ref = 0;
    Vec3 at;
    // A generous search first: an agent left off the mesh would never move again.
    const float e = snapExtent;
    if (!nearest(p, Vec3(e, std::max(e, input.agentHeight * 2.0f), e), ref, at, q)) {
        const Vec3 size = input.groundMax - input.groundMin;
        // The second box uses the longer ground side as half extent, so on the default 100 by 100
        // ground it reaches 100 units each way, enough to span the ground from any point above it.
        const float big = std::max(size.x, size.z);
        if (!nearest(p, Vec3(big, big, big), ref, at, q)) return false;
    }
    a.poly_ = ref;
    a.position_ = at;
    a.onMesh_ = true;
    a.targetValid_ = false;
    if (a.hasDestination_) a.destinationDirty_ = true;
    if (a.steering == NavSteering::Planned) {
        removeFromCrowd(a);
    }
    writeTransform(a);
    return true;
}

namespace {

// Convex polygon: the point is inside when it is on the same side of every edge.
bool insidePoly(const dtMeshTile* tile, const dtPoly* poly, float x, float z) {
    const int n = poly->vertCount;
    bool pos = false, neg = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const float* vi = &tile->verts[poly->verts[i] * 3];
        const float* vj = &tile->verts[poly->verts[j] * 3];
        const float cross = (vi[0] - vj[0]) * (z - vj[2]) - (vi[2] - vj[2]) * (x - vj[0]);
        if (cross > 0) pos = true;
        if (cross < 0) neg = true;
        if (pos && neg) return false;
    }
    return true;
}

// Most of an arena is level ground: a polygon whose corners and detail points all stand at
// one height needs no surface query.
bool levelHeight(const dtMeshTile* tile, const dtPoly* poly, float& y) {
    const float y0 = tile->verts[poly->verts[0] * 3 + 1];
    for (int i = 1; i < poly->vertCount; ++i)
        if (tile->verts[poly->verts[i] * 3 + 1] != y0) return false;
    const auto ip = static_cast<std::size_t>(poly - tile->polys);
    if (tile->detailMeshes) {
        const dtPolyDetail& pd = tile->detailMeshes[ip];
        for (unsigned k = 0; k < pd.vertCount; ++k)
            if (tile->detailVerts[(pd.vertBase + k) * 3 + 1] != y0) return false;
    }
    y = y0;
    return true;
}

} // namespace

// Copies the single tile's polygons into flat records of edge starts and edge vectors, so frequent
// tests need not go through the tile's index tables. With no tile the list stays empty. It must
// run again whenever the tile changes.
void NavMeshWorld::Impl::layOutShapes() {
    shapes.clear();
    if (!oneTile || !oneTile->header) return;
    tileBase = mesh->getPolyRefBase(oneTile);
    const int count = oneTile->header->polyCount;
    shapes.resize(static_cast<std::size_t>(count));
    for (int ip = 0; ip < count; ++ip) {
        const dtPoly* poly = &oneTile->polys[ip];
        PolyShape& s = shapes[static_cast<std::size_t>(ip)];
        s = PolyShape{};
        s.n = std::min<int>(poly->vertCount, 6);
        // Edge i runs from the previous corner j to corner i, the same pairing and subtraction as
        // in insidePoly, so both tests agree.
        for (int i = 0, j = s.n - 1; i < s.n; j = i++) {
            const float* vi = &oneTile->verts[poly->verts[i] * 3];
            const float* vj = &oneTile->verts[poly->verts[j] * 3];
            s.ox[i] = vj[0];
            s.oz[i] = vj[2];
            s.ex[i] = vi[0] - vj[0];
            s.ez[i] = vi[2] - vj[2];
        }
        s.y = 0.0f;
        // The type test comes first because off-mesh connections have no detail mesh entry for
        // levelHeight to read. Where level is false, y stays 0 and is not a height.
        s.level = poly->getType() == DT_POLYTYPE_GROUND && levelHeight(oneTile, poly, s.y);
    }
}

bool NavMeshWorld::Impl::pointInPoly(dtPolyRef ref, float x, float z) const {
    if (const PolyShape* s = shapeOf(ref)) return insideShape(*s, x, z);
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (!polyOf(ref, tile, poly)) return false;
    return insidePoly(tile, poly, x, z);
}

// Tries the cheapest source first: the stored level height, then the polygon's corners, then
// Detour's surface query. An invalid ref or a failed query gives back p.y. On level polygons the
// point is not checked to lie inside.
float NavMeshWorld::Impl::heightAt(dtPolyRef ref, const Vec3& p) const {
    if (const PolyShape* s = shapeOf(ref); s && s->level) return s->y;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (!polyOf(ref, tile, poly)) return p.y;
    float h = p.y;
    if (levelHeight(tile, poly, h)) return h;
    if (dtStatusSucceed(query->getPolyHeight(ref, &p.x, &h))) return h;
    return p.y;
}

// Moves a point from one place towards another and updates ref to the polygon it ends on. A target
// inside the current polygon returns at once with ref unchanged; outside = true skips that test
// for a caller that already knows the answer.
Vec3 NavMeshWorld::Impl::slideOver(dtPolyRef& ref, const Vec3& from, const Vec3& to, const dtNavMeshQuery* q,
                                   bool outside) const {
    if (!outside) {
        // The laid-out shape's test is the corners' own to the bit: outside it is outside them.
        if (const PolyShape* s = shapeOf(ref)) {
            if (insideShape(*s, to.x, to.z)) return Vec3(to.x, s->level ? s->y : heightAt(ref, to), to.z);
        } else {
            const dtMeshTile* tile = nullptr;
            const dtPoly* poly = nullptr;
            if (polyOf(ref, tile, poly) && insidePoly(tile, poly, to.x, to.z)) {
                float h = to.y;
                if (levelHeight(tile, poly, h)) return Vec3(to.x, h, to.z);
                return Vec3(to.x, heightAt(ref, to), to.z);
            }
        }
    }
    float result[3];
    dtPolyRef visited[16];
    int count = 0;
    if (dtStatusFailed(
            surface.move(q ? *q : *query, ref, &from.x, &to.x, filter, result, visited, &count, 16)) ||
        count == 0)
        return from;
    // The last polygon visited is the one holding the result, so it must be stored before heightAt
    // reads the ground there.
    ref = visited[count - 1];
    Vec3 r(result[0], result[1], result[2]);
    r.y = heightAt(ref, r);
    return r;
}

} // namespace throng
