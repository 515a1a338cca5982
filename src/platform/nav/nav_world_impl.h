#pragma once
// Inner state of NavMeshWorld, shared by the mesh build, the two steerings and the components.
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_near_filter.h"
#include "platform/nav/nav_nearest.h"
#include "platform/nav/nav_obstacle.h"
#include "platform/nav/nav_straight.h"
#include "platform/nav/nav_surface.h"

namespace throng {

static_assert(sizeof(dtPolyRef) == sizeof(unsigned int), "agents keep 32-bit polygon references");

struct NavMeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};

// One obstacle circle as the steering sees it this step.
struct NavCircle {
    float x, z, radius;
};

struct NavMeshWorld::Impl {
    Scene* scene = nullptr;
    NavBuildInput input;
    std::string buildError; // why the last build failed
    // Baked once per level and process, shared read-only by every scene of that level (queries
    // and the planner only read it; each scene has its own query and planner).
    std::shared_ptr<dtNavMesh> mesh;
    std::unique_ptr<dtNavMeshQuery, NavMeshDeleter> query;
    std::vector<std::unique_ptr<dtNavMeshQuery, NavMeshDeleter>> workerQueries; // workers 1, 2, ...
    const dtMeshTile* oneTile = nullptr; // the mesh's one tile, at index 0
    NavNearestIndex nearIndex;           // the tile's polygons for nearest-point searches
    NavSurface surface;                  // and for the members' moves over the surface
    std::unique_ptr<dtCrowd, NavMeshDeleter> crowd;
    int crowdCapacity = 0;
    std::vector<NavMeshAgent*> crowdSlots; // planning crowd index -> agent
    // What only an agent in the planner needs, by its planning crowd index: kept here rather
    // than in every agent, as members never plan.
    struct PlannedState {
        Vec3 requested{0.0f};       // target of the last full path request
        float paramKey[4] = {};     // parameters last handed to the planner
        bool targetActive = false;  // the planner is walking a path for it
        bool arrived = false;       // parked within stopping distance
        float pathRemaining = 0.0f; // along the path, as of the last step
    };
    std::vector<PlannedState> crowdState; // beside crowdSlots
    mutable NavStraightPath straightPath; // the leaders' remaining path, portals kept
    // Whether the planner is walking a path for the agent (never while it is out of the planner).
    bool targetActive(const NavMeshAgent& a) const;
    dtQueryFilter filter;
    float snapExtent = 2.0f; // half size of the box searched when a target falls off the mesh
    float groundY = 0.0f;

    std::vector<NavMeshAgent*> agents; // creation order of their objects
    std::vector<NavMeshObstacle*> obstacles;
    std::vector<NavCircle> circles;

    // Follow steering's neighbour grid, rebuilt every step over the bounding box of the agents
    // and circles only, with at most a few cells per item (sparse crowds get coarser cells),
    // so its cost follows the crowd, not the map. Agents up to half a cell in radius sit in the
    // cell of their centre; larger agents and obstacle circles in every cell their square covers.
    // Items are the agents (by index) and then the circles. An entry's item code is its item,
    // or -1 - its index into spans for an item in several cells.
    struct Span {
        int item, cx, ox, oz; // this entry's cell column; the first cell of the item's square
    };
    // One worker's piece of the items while the grid is built: the bounding box of those
    // taking part (its first item's and its extremes), the one-cell items and their largest
    // radius, and the items taking more cells, in item order.
    struct GridPiece {
        float first[4] = {}, lo[2] = {}, hi[2] = {};
        float small = 0.0f;
        int taking = 0, single = 0;
        std::vector<std::size_t> larger;
    };
    struct Grid {
        float cell = 1.0f, minX = 0.0f, minZ = 0.0f;
        float small = 0.0f; // largest radius kept in a single cell
        int nx = 1, nz = 1;
        std::vector<int> start; // per cell, offset into entries (nx * nz + 1, and one spare)
        // Sorted by cell, in item order within a cell: each entry's item code (its
        // centre, velocity and radius are the step's lanes at that item, and the near lanes below).
        std::vector<int> entries;
        // The entries' centres and radii side by side, for the first test of a run of them
        // (nav_near_filter.h), padded for the last run's lanes (kWideLanes). Items that take
        // the full path whatever their distance (circles, items in several cells) have a NaN
        // radius here.
        std::vector<float> nearX, nearZ, nearR, nearVx, nearVz;
        std::vector<unsigned char> nearMove; // the members' `movable`, 0 for the rest
        std::vector<int> wide;               // items too large for cells, checked by everyone
        std::vector<Span> spans;             // the cells of items that sit in several
        // Scratch for the sort: each item's cell code (its cell, none, or its first span), and
        // each span's cell; the centres, velocities and radii are read from the step's lanes.
        std::vector<int> rawItem, rawCell;
        std::vector<GridPiece> pieces; // scratch: what each worker's piece of the items found
        std::vector<std::size_t> cuts; // scratch: the first cell of each piece of a shared placing
        std::vector<int> entryOf;      // per agent: its entry when it sits in one cell, else -1
    } grid;
    std::vector<float> px, pz, vx, vz, rad;
    std::vector<unsigned char> movable, wantsPlan;
    std::size_t detourCursor = 0;                         // round-robin start of the path-search budget
    NavMeshWorld::FollowCounts followCounts;              // of the last step
    std::vector<NavMeshWorld::FollowCounts> workerCounts; // per worker, summed in worker order
    std::vector<std::vector<std::size_t>> workerLists;    // per worker: agents left to the planner's pass
    std::vector<std::size_t> workerMembers;               // per worker: members on the mesh
    std::vector<std::vector<std::size_t>> workerWanting;  // per worker: members asking for a search
    std::vector<std::size_t> planned;                     // this step's leaders, in creation order
    std::vector<std::size_t> wanting;                     // members asking for a search, in creation order

    // The one tile's polygons laid out for the members' per-step tests: each edge's start and
    // its run, side by side in eight lanes (those past the last edge all zero: they never lean
    // either way), and the height of a level polygon (one whose corners and detail points share
    // a height).
    struct alignas(16) PolyShape {
        float ox[8], oz[8]; // edge i runs from corner i - 1 (the last for i = 0) ...
        float ex[8], ez[8]; // ... by this much, to corner i
        float y;
        int n;
        bool level;
    };
    std::vector<PolyShape> shapes; // by polygon index in the one tile
    dtPolyRef tileBase = 0;        // the one tile's first polygon reference, with its salt
    void layOutShapes();
    // A reference into the one tile is its base plus the polygon's index (the index fits in
    // its bits): one subtraction, rather than decoding the reference.
    const PolyShape* shapeOf(dtPolyRef ref) const {
        const dtPolyRef ip = ref - tileBase;
        return ip < shapes.size() ? &shapes[ip] : nullptr;
    }
    // Convex polygon: inside when no two edges see the point on opposite sides. Every edge's
    // cross product is the one-edge-at-a-time sum's, to the bit, worked out in four lanes.
    static bool insideShape(const PolyShape& s, float x, float z) {
#if defined(__SSE2__)
        const __m128 px = _mm_set1_ps(x), pz = _mm_set1_ps(z), zero = _mm_setzero_ps();
        __m128 pos = zero, neg = zero;
        for (int h = 0; h < 8; h += 4) {
            const __m128 cross =
                _mm_sub_ps(_mm_mul_ps(_mm_load_ps(s.ex + h), _mm_sub_ps(pz, _mm_load_ps(s.oz + h))),
                           _mm_mul_ps(_mm_load_ps(s.ez + h), _mm_sub_ps(px, _mm_load_ps(s.ox + h))));
            pos = _mm_or_ps(pos, _mm_cmpgt_ps(cross, zero));
            neg = _mm_or_ps(neg, _mm_cmplt_ps(cross, zero));
        }
        return !(_mm_movemask_ps(pos) != 0 && _mm_movemask_ps(neg) != 0);
#else
        bool pos = false, neg = false;
        for (int i = 0; i < 8; ++i) {
            const float cross = s.ex[i] * (z - s.oz[i]) - s.ez[i] * (x - s.ox[i]);
            if (cross > 0) pos = true;
            if (cross < 0) neg = true;
        }
        return !(pos && neg);
#endif
    }

    bool built() const {
        return mesh != nullptr;
    }
    // Puts a baked mesh in place with a query of its own; snaps the agents onto it.
    bool install(const NavBuildInput& input, std::shared_ptr<dtNavMesh> baked);
    // No mesh any more; registered agents wait, off the mesh, for the next build.
    void dropMesh();
    void log(const char* line) const;

    // Mesh queries.
    // A reference's tile and polygon, as the mesh's own look-up finds them; references into the
    // one tile are decoded here, without a library call (members make several a step).
    bool polyOf(dtPolyRef ref, const dtMeshTile*& t, const dtPoly*& p) const {
        if (!ref) return false;
        unsigned int salt = 0, it = 0, ip = 0;
        mesh->decodePolyId(ref, salt, it, ip);
        if (it != 0 || !oneTile || !oneTile->header || oneTile->salt != salt)
            return dtStatusSucceed(mesh->getTileAndPolyByRef(ref, &t, &p));
        if (ip >= static_cast<unsigned int>(oneTile->header->polyCount)) return false;
        t = oneTile;
        p = &oneTile->polys[ip];
        return true;
    }
    // `q`, here and below: the calling worker's query (the scene's own when null).
    bool nearest(const Vec3& p, const Vec3& halfExtents, dtPolyRef& ref, Vec3& out,
                 const dtNavMeshQuery* q = nullptr) const;
    // The same answer as nearest(), looked for first within `near` of p across.
    bool nearestWithin(const Vec3& p, const Vec3& halfExtents, float near, dtPolyRef& ref, Vec3& out,
                       const dtNavMeshQuery* q = nullptr) const;
    // Puts the agent onto the mesh near p.
    bool snapAgent(NavMeshAgent& a, const Vec3& p, const dtNavMeshQuery* q = nullptr);
    bool pointInPoly(dtPolyRef ref, float x, float z) const;
    float heightAt(dtPolyRef ref, const Vec3& p) const;
    // Moves from `from` (on poly `ref`) towards `to` over the surface; updates ref. `outside`:
    // the caller has just found `to` outside ref's polygon (pointInPoly), so that test is not made again.
    Vec3 slide(dtPolyRef& ref, const Vec3& from, const Vec3& to, const dtNavMeshQuery* q = nullptr,
               bool outside = false) const {
        // Most steps stay inside their level polygon: answered here, where the step is made.
        if (!outside)
            if (const PolyShape* s = shapeOf(ref); s && s->level && insideShape(*s, to.x, to.z))
                return Vec3(to.x, s->y, to.z);
        return slideOver(ref, from, to, q, outside);
    }
    // The rest of slide(): the same answer for any move.
    Vec3 slideOver(dtPolyRef& ref, const Vec3& from, const Vec3& to, const dtNavMeshQuery* q,
                   bool outside) const;

    // Steering.
    // An object moved by someone else than its agent (spawn placement, a teleport) takes its
    // agent along: the agent restarts from the new spot. Inline, as every member's step asks.
    void syncFromTransform(NavMeshAgent& a, const dtNavMeshQuery* q = nullptr) {
        if (!a.updatePosition || !a.onMesh_) return;
        const Vec3 p = a.transform().position();
        const float dx = p.x - a.position_.x, dz = p.z - a.position_.z;
        if (dx * dx + dz * dz > 1e-6f) {
            a.steerVelocity_ = a.velocity_ = Vec3(0.0f);
            snapAgent(a, p, q);
        }
    }
    // `outside`: the caller has just found the destination outside the target's polygon.
    void retargetFollow(NavMeshAgent& a, const dtNavMeshQuery& q, bool outside = false);
    void planDetour(NavMeshAgent& a, const dtNavMeshQuery& q);
    // The whole step: members prepared on the workers, leaders planned, then members moved.
    void stepAgents(float dt);
    // job(worker, first, last, query) over [0, n), shared over the workers from kParallelFrom.
    void shareOut(std::size_t n,
                  const std::function<void(int, std::size_t, std::size_t, const dtNavMeshQuery&)>& job);
    int workerCount() const;
    bool prepareAll(float dt); // false when no member is on the mesh
    // The step's lanes that gather() writes, taken once for a pass (writes through the byte
    // lanes would otherwise make every vector's data be read again).
    struct GatherLanes {
        float *px, *pz, *vx, *vz, *rad;
        unsigned char *movable, *wantsPlan;
    };
    GatherLanes gatherLanes() {
        return {px.data(), pz.data(), vx.data(), vz.data(), rad.data(), movable.data(), wantsPlan.data()};
    }
    // Agent i's start-of-step state into the lanes; true for a member on the mesh.
    bool gather(NavMeshAgent& a, std::size_t i, float dt, const dtNavMeshQuery& q, const GatherLanes& to);
    // Moves the members among agents [first, last) with query `q`.
    NavMeshWorld::FollowCounts steerRange(std::size_t first, std::size_t last, float dt,
                                          const dtNavMeshQuery& q);
    // steerRange with the neighbour sums Lanes at a time (nav_follow.cpp).
    template <int Lanes>
    NavMeshWorld::FollowCounts steerMembers(std::size_t first, std::size_t last, float dt,
                                            const dtNavMeshQuery& q);
    // What the start-of-step grid's neighbours give member i, whose seek this step is ownX,
    // ownZ; adds the entries it went through to `candidates`. `wide`: eight lanes at a time
    // (only where nearWideSupported()), the same sums as four.
    NearSums nearSums(std::size_t i, float ownX, float ownZ, std::size_t& candidates, bool wide) const;
    void prepareFollow(NavMeshAgent& a, float dt, const dtNavMeshQuery& q);
    void buildGrid();
    void pushOutOfCircles(float& x, float& z, float r) const;
    void pushOutOf(float& x, float& z, float r, const int* ids, int count) const;

    void ensureCrowd(int needed);
    void resetCrowd();
    bool addToCrowd(NavMeshAgent& a);
    void removeFromCrowd(NavMeshAgent& a);
    void preparePlanned(NavMeshAgent& a);
    void finishPlanned(NavMeshAgent& a, float dt);
    float plannedRemaining(const NavMeshAgent& a) const;
    void stepPlanned(float dt);

    void writeTransform(NavMeshAgent& a) const {
        if (a.updatePosition) a.transform().setPosition(a.position_);
    }
};

} // namespace throng
