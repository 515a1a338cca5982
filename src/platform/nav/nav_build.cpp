// Recast build of the level's mesh: flat ground with house boxes standing on it.
#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_bake_file.h"
#include "platform/nav/nav_world_impl.h"

namespace throng {

namespace {

// Collects Recast's own complaints so a failed build says why.
class BuildContext : public rcContext {
public:
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string errors;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int) override {
        if (category == RC_LOG_ERROR) errors += std::string(errors.empty() ? "" : "; ") + msg;
    }
};

struct Heightfields {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* compact = nullptr;
    rcContourSet* contours = nullptr;
    rcPolyMesh* poly = nullptr;
    rcPolyMeshDetail* detail = nullptr;
    ~Heightfields() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(poly);
        rcFreePolyMeshDetail(detail);
    }
};

// Ground quad plus every box as a closed solid: the walls and roofs land in the heightfield
// like the real houses, and the footprints are cut out afterwards.
void appendGeometry(const NavBuildInput& in, std::vector<float>& verts, std::vector<int>& tris) {
    const float y = in.groundMin.y;
    auto vert = [&](float x, float vy, float z) {
        verts.insert(verts.end(), {x, vy, z});
        return static_cast<int>(verts.size() / 3 - 1);
    };
    // Counter-clockwise seen from above, so Recast takes the normal as pointing up.
    int a = vert(in.groundMin.x, y, in.groundMin.z), b = vert(in.groundMin.x, y, in.groundMax.z),
        c = vert(in.groundMax.x, y, in.groundMax.z), d = vert(in.groundMax.x, y, in.groundMin.z);
    tris.insert(tris.end(), {a, b, c, a, c, d});
    for (const NavBox& box : in.obstacles) {
        const Vec3 lo = box.center - box.halfExtents, hi = box.center + box.halfExtents;
        int v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = vert(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        // Faces wound outwards; Recast only reads the roof's upward normal as walkable.
        const int faces[6][4] = {{2, 6, 7, 3}, {0, 1, 5, 4}, {0, 4, 6, 2},
                                 {1, 3, 7, 5}, {0, 2, 3, 1}, {4, 5, 7, 6}};
        for (const auto& f : faces)
            tris.insert(tris.end(), {v[f[0]], v[f[1]], v[f[2]], v[f[0]], v[f[2]], v[f[3]]});
    }
}

// The mesh is one tile, built while the level loads. Recast's region pass grows faster than
// the area: 2048 cells a side (614 units, six times the arena) build in about 3 s, 4096 took
// over 20 s and a gigabyte.
constexpr int kMaxTileCells = 2048;
// Far above any level; keeps the height arithmetic inside int.
constexpr double kMaxHeightCells = 1 << 20;

std::string units(double v) {
    char out[32];
    std::snprintf(out, sizeof out, "%.4g", v);
    return out;
}

bool finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// What makes the input unusable before any arithmetic is done on it; empty when fine.
std::string unusableInput(const NavBuildInput& in) {
    if (!finite(in.groundMin) || !finite(in.groundMax)) return "the ground's corners are not finite";
    if (!(in.groundMax.x > in.groundMin.x && in.groundMax.z > in.groundMin.z)) return "empty ground";
    if (!(in.cellSize > 0 && in.cellHeight > 0 && std::isfinite(in.cellSize) && std::isfinite(in.cellHeight)))
        return "bad cell size";
    if (!(in.agentRadius >= 0 && in.agentHeight > 0 && in.agentRadius < 1e3f && in.agentHeight < 1e3f))
        return "bad agent size";
    for (std::size_t i = 0; i < in.obstacles.size(); ++i) {
        const NavBox& b = in.obstacles[i];
        if (!finite(b.center) || !finite(b.halfExtents) || b.halfExtents.x < 0 || b.halfExtents.y < 0 ||
            b.halfExtents.z < 0)
            return "obstacle " + std::to_string(i) + " is not a finite box";
    }
    return {};
}

} // namespace

namespace {
bool bake(const NavBuildInput& input, std::vector<unsigned char>& tile, std::string& error);

// Every scene of a level (each match, every report thread) builds the same mesh: the bakes are
// kept for the process, keyed by what they were baked from. A bake holds the lock, so threads
// loading the same level at once wait for one bake rather than each doing it.
struct BakeCache {
    struct Entry {
        NavBuildInput input;
        std::shared_ptr<dtNavMesh> mesh;
    };
    static constexpr std::size_t kKept = 8; // levels; the oldest bake is let go beyond that
    std::mutex lock;
    std::deque<Entry> entries; // least recently used first
    std::uint64_t bakes = 0;
    std::filesystem::path folder; // where bakes are kept between runs; empty: nowhere
};

BakeCache& bakeCache() {
    static BakeCache cache;
    return cache;
}

std::shared_ptr<dtNavMesh> meshFromTile(const std::vector<unsigned char>& tile) {
    // Detour keeps and frees its own copy of the tile.
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
    if (!data) return nullptr;
    std::copy(tile.begin(), tile.end(), data);
    std::shared_ptr<dtNavMesh> mesh(dtAllocNavMesh(), [](dtNavMesh* m) { dtFreeNavMesh(m); });
    if (!mesh || dtStatusFailed(mesh->init(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA))) {
        dtFree(data);
        return nullptr;
    }
    return mesh;
}

std::shared_ptr<dtNavMesh> sharedBake(const NavBuildInput& input, std::string& error) {
    BakeCache& cache = bakeCache();
    const std::lock_guard<std::mutex> hold(cache.lock);
    for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it)
        if (it->input == input) {
            BakeCache::Entry hit = std::move(*it);
            cache.entries.erase(it);
            cache.entries.push_back(std::move(hit));
            return cache.entries.back().mesh;
        }
    std::shared_ptr<dtNavMesh> mesh;
    if (!cache.folder.empty())
        if (const auto kept = readBakeFile(cache.folder, input)) mesh = meshFromTile(*kept);
    if (!mesh) {
        std::vector<unsigned char> tile;
        ++cache.bakes;
        if (!bake(input, tile, error)) return nullptr;
        mesh = meshFromTile(tile);
        if (!mesh) {
            error = "Detour mesh";
            return nullptr;
        }
        // Keeping it is a saving, not a duty: a folder that can't be written leaves the bake
        // to the next run.
        std::string unkept;
        if (!cache.folder.empty()) writeBakeFile(cache.folder, input, tile, unkept);
    }
    cache.entries.push_back({input, mesh});
    if (cache.entries.size() > BakeCache::kKept) cache.entries.pop_front();
    return mesh;
}

} // namespace

std::uint64_t NavMeshWorld::bakeCount() {
    BakeCache& cache = bakeCache();
    const std::lock_guard<std::mutex> hold(cache.lock);
    return cache.bakes;
}

void NavMeshWorld::keepBakesIn(const std::filesystem::path& folder) {
    BakeCache& cache = bakeCache();
    const std::lock_guard<std::mutex> hold(cache.lock);
    cache.folder = folder;
}

bool NavMeshWorld::build(const NavBuildInput& input) {
    Impl& m = *impl_;
    m.dropMesh();
    m.input = input;
    m.buildError.clear();
    std::string why;
    std::shared_ptr<dtNavMesh> baked = sharedBake(input, why);
    if (!baked) {
        m.buildError = why;
        m.log(("NavMesh build failed: " + why).c_str());
        return false;
    }
    return m.install(input, std::move(baked));
}

namespace {

// Recast's pipeline from the level's boxes to one Detour tile, as bytes.
bool bake(const NavBuildInput& input, std::vector<unsigned char>& tile, std::string& error) {
    auto fail = [&](const std::string& why) {
        error = why;
        return false;
    };
    if (const std::string bad = unusableInput(input); !bad.empty()) return fail(bad);

    std::vector<float> verts;
    std::vector<int> tris;
    appendGeometry(input, verts, tris);
    const int nverts = static_cast<int>(verts.size() / 3), ntris = static_cast<int>(tris.size() / 3);

    rcConfig cfg{};
    cfg.cs = input.cellSize;
    cfg.ch = input.cellHeight;
    cfg.walkableSlopeAngle = 45.0f;
    cfg.walkableHeight = static_cast<int>(std::ceil(input.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(0.4f / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(input.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6.0f;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcBounds(verts.data(), nverts, cfg.bmin, cfg.bmax);
    // Only the ground is walkable: the grid covers it and Recast clips whatever stands beyond.
    cfg.bmin[0] = input.groundMin.x, cfg.bmin[2] = input.groundMin.z;
    cfg.bmax[0] = input.groundMax.x, cfg.bmax[2] = input.groundMax.z;
    // Recast puts a surface at the top of its cell, up to a cell height above the triangle.
    // Lay the cells out so the ground's cell ends a hair above the ground itself.
    const float groundY = input.groundMin.y;
    cfg.bmin[1] = std::min(cfg.bmin[1], groundY) - 5.0f * cfg.ch + 0.01f * cfg.ch;
    cfg.bmin[1] = groundY - std::ceil((groundY - cfg.bmin[1]) / cfg.ch) * cfg.ch + 0.01f * cfg.ch;
    cfg.bmax[1] += 1.0f;
    // Sizes in cells are worked out in double before Recast turns them into ints: a map a
    // thousand times too wide must be refused, not overflow into a request for terabytes.
    const double cellsX = double(cfg.bmax[0]) / cfg.cs - double(cfg.bmin[0]) / cfg.cs;
    const double cellsZ = double(cfg.bmax[2]) / cfg.cs - double(cfg.bmin[2]) / cfg.cs;
    const double cellsY = double(cfg.bmax[1]) / cfg.ch - double(cfg.bmin[1]) / cfg.ch;
    if (cellsX + 0.5 > kMaxTileCells || cellsZ + 0.5 > kMaxTileCells)
        return fail("the ground is " + units(input.groundMax.x - input.groundMin.x) + " by " +
                    units(input.groundMax.z - input.groundMin.z) +
                    " units; one navigation tile covers at most " +
                    units(std::floor((kMaxTileCells - 0.5) * cfg.cs)) + " units in x and in z (" +
                    std::to_string(kMaxTileCells) + " cells of " + units(cfg.cs) + ")");
    if (cellsY > kMaxHeightCells)
        return fail("obstacles reach " + units(cfg.bmax[1] - groundY) + " units above the ground");
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Narrower than the smallest region kept (8 by 8 cells) and its margins along the edges
    // leaves no walkable polygon; say so plainly.
    const int minCells = 2 * cfg.walkableRadius + 10;
    if (cfg.width < minCells || cfg.height < minCells)
        return fail("the ground is " + units(input.groundMax.x - input.groundMin.x) + " by " +
                    units(input.groundMax.z - input.groundMin.z) + " units; the navigation needs at least " +
                    units(minCells * cfg.cs) + " units in x and in z");

    BuildContext ctx;
    Heightfields hf;
    hf.solid = rcAllocHeightfield();
    if (!hf.solid ||
        !rcCreateHeightfield(&ctx, *hf.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("heightfield: " + ctx.errors);
    std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), nverts, tris.data(), ntris,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, verts.data(), nverts, tris.data(), areas.data(), ntris, *hf.solid,
                              cfg.walkableClimb))
        return fail("rasterize: " + ctx.errors);
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf.solid);

    hf.compact = rcAllocCompactHeightfield();
    if (!hf.compact ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf.solid, *hf.compact))
        return fail("compact heightfield: " + ctx.errors);
    // A closed box leaves walkable floor inside its walls and on its roof: islands that
    // targets would snap into and agents never leave. Cut the whole footprint out before
    // the erosion, which then keeps agents a radius away from the walls.
    for (const NavBox& box : input.obstacles) {
        float lo[3] = {box.center.x - box.halfExtents.x, cfg.bmin[1], box.center.z - box.halfExtents.z};
        float hi[3] = {box.center.x + box.halfExtents.x, cfg.bmax[1], box.center.z + box.halfExtents.z};
        rcMarkBoxArea(&ctx, lo, hi, RC_NULL_AREA, *hf.compact);
    }
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *hf.compact)) return fail("erode: " + ctx.errors);
    if (!rcBuildDistanceField(&ctx, *hf.compact)) return fail("distance field: " + ctx.errors);
    if (!rcBuildRegions(&ctx, *hf.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail("regions: " + ctx.errors);

    hf.contours = rcAllocContourSet();
    if (!hf.contours ||
        !rcBuildContours(&ctx, *hf.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *hf.contours))
        return fail("contours: " + ctx.errors);
    hf.poly = rcAllocPolyMesh();
    if (!hf.poly || !rcBuildPolyMesh(&ctx, *hf.contours, cfg.maxVertsPerPoly, *hf.poly))
        return fail("polygons: " + ctx.errors);
    hf.detail = rcAllocPolyMeshDetail();
    if (!hf.detail || !rcBuildPolyMeshDetail(&ctx, *hf.poly, *hf.compact, cfg.detailSampleDist,
                                             cfg.detailSampleMaxError, *hf.detail))
        return fail("detail mesh: " + ctx.errors);
    if (hf.poly->npolys == 0) return fail("no walkable ground is left between the obstacles");
    if (hf.poly->nverts >= 0xffff) return fail("too many vertices for one tile");

    // Recast leaves the flags at 0, which the default query filter rejects everywhere.
    for (int i = 0; i < hf.poly->npolys; ++i)
        hf.poly->flags[i] = hf.poly->areas[i] == RC_WALKABLE_AREA ? 1 : 0;

    dtNavMeshCreateParams params{};
    params.verts = hf.poly->verts;
    params.vertCount = hf.poly->nverts;
    params.polys = hf.poly->polys;
    params.polyAreas = hf.poly->areas;
    params.polyFlags = hf.poly->flags;
    params.polyCount = hf.poly->npolys;
    params.nvp = hf.poly->nvp;
    params.detailMeshes = hf.detail->meshes;
    params.detailVerts = hf.detail->verts;
    params.detailVertsCount = hf.detail->nverts;
    params.detailTris = hf.detail->tris;
    params.detailTriCount = hf.detail->ntris;
    params.walkableHeight = input.agentHeight;
    params.walkableRadius = input.agentRadius;
    params.walkableClimb = static_cast<float>(cfg.walkableClimb) * cfg.ch;
    rcVcopy(params.bmin, hf.poly->bmin);
    rcVcopy(params.bmax, hf.poly->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail("Detour data");
    tile.assign(data, data + dataSize);
    dtFree(data);
    return true;
}

} // namespace

bool NavMeshWorld::Impl::install(const NavBuildInput& input, std::shared_ptr<dtNavMesh> baked) {
    Impl& m = *this;
    std::unique_ptr<dtNavMeshQuery, NavMeshDeleter> query(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(baked.get(), 4096))) {
        m.buildError = "Detour query";
        m.log("NavMesh build failed: Detour query");
        return false;
    }

    m.mesh = std::move(baked);
    m.oneTile = static_cast<const dtNavMesh&>(*m.mesh).getTile(0);
    m.layOutShapes();
    m.nearIndex.build(m.mesh.get());
    m.surface.build(m.mesh.get());
    m.query = std::move(query);
    m.groundY = input.groundMin.y;
    float widest = 0.0f;
    for (const NavBox& box : input.obstacles)
        widest = std::max({widest, box.halfExtents.x, box.halfExtents.z});
    m.snapExtent = std::max(2.0f, widest + 2.0f * input.agentRadius + 1.0f);
    for (NavMeshAgent* a : m.agents) m.snapAgent(*a, a->transform().position());
    return true;
}

} // namespace throng
