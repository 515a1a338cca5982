#pragma once
// Moves over the surface of a one-tile mesh that give Detour's moveAlongSurface answer to the
// bit: the same end point, the same polygons visited, the same status.
//
// Detour walks the polygons breadth first from the start, through every passable edge whose
// segment comes within the circle round the move's middle (half the move plus a millimetre
// across), at most 48 waiting and 64 met; it stops at the first polygon holding the end, or
// else takes the point nearest to the end on the walls (edges with no passable neighbour) of
// the polygons it went through, the first strictly nearest. The same walk is made here over
// the tile's polygons laid out side by side, without the node pool's hashing and the look-ups
// by reference; anything the layout does not cover (several tiles, links between tiles or
// off the mesh, a reference not into the tile, inputs Detour refuses) is left to Detour.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace throng {

class NavSurface {
public:
    // Lays out the mesh's one tile. A mesh of several tiles, or one with links off the mesh or
    // to other tiles, leaves the layout unused.
    void build(const dtNavMesh* mesh);
    void clear();
    bool usable() const { return mesh_ != nullptr; }

    // Whether every polygon of the tile lies farther than kOffBy across from (x, z): no move
    // over the surface ends nearer to it than that.
    static constexpr float kOffBy = 0.3f;
    bool farFromMesh(float x, float z) const {
        if (!mesh_ || std::isnan(x) || std::isnan(z)) return false;
        const float cx = (x - offX_) * invCell_, cz = (z - offZ_) * invCell_;
        if (!(cx >= 0.0f && cz >= 0.0f && cx < static_cast<float>(cols_) && cz < static_cast<float>(rows_)))
            return true;
        const std::size_t cell = static_cast<std::size_t>(cz) * cols_ + static_cast<std::size_t>(cx);
        return !(near_[cell >> 6] >> (cell & 63) & 1u);
    }

    // How a walk went (tests): the polygons met, whether one found no room in the pool, and
    // whether Detour was asked instead.
    struct Walk {
        int nodes = 0;
        bool poolFull = false, detour = false;
    };

    // q.moveAlongSurface(start, from, to, &filter, result, visited, count, maxVisited), worked
    // out here where the layout covers it. `filter` is a plain dtQueryFilter (flags only).
    dtStatus move(const dtNavMeshQuery& q, dtPolyRef start, const float* from, const float* to,
                  const dtQueryFilter& filter, float* result, dtPolyRef* visited, int* count, int maxVisited,
                  Walk* walk = nullptr) const;

private:
    static constexpr int kMaxWaiting = 48; // Detour's stack of polygons to visit
    static constexpr int kMaxNodes = 64;   // and its small node pool

    struct Poly {
        std::uint16_t flags;
        std::uint8_t n; // corners
        // Per edge j (from corner j to corner j + 1): the polygon across it plus one, 0 for none.
        std::uint16_t across[DT_VERTS_PER_POLYGON];
        float v[DT_VERTS_PER_POLYGON * 3];
    };

    void markNear(const dtMeshTile& tile);

    const dtNavMesh* mesh_ = nullptr;
    dtPolyRef base_ = 0;
    unsigned int salt_ = 0;
    std::vector<Poly> polys_;
    // Cells a quarter of a unit across over the tile and kOffBy round it, one bit each: set
    // where a point of the cell may lie within kOffBy of a polygon. Past the cells there is none.
    // (The bits cost 40 KB on the arena, made in a few hundred microseconds per install.)
    static constexpr float kCell = 0.25f;
    float offX_ = 0.0f, offZ_ = 0.0f, invCell_ = 1.0f / kCell;
    std::size_t cols_ = 0, rows_ = 0;
    std::vector<std::uint64_t> near_;
};

} // namespace throng
