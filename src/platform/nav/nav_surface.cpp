#include "platform/nav/nav_surface.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace throng {

namespace {

bool finite3(const float* v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Detour's crossing test (pnpoly) on a polygon's corners, across.
bool inside(const float* pt, const float* v, int n) {
    bool c = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const float* vi = &v[i * 3];
        const float* vj = &v[j * 3];
        if (((vi[2] > pt[2]) != (vj[2] > pt[2])) &&
            (pt[0] < (vj[0] - vi[0]) * (pt[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
            c = !c;
    }
    return c;
}

// Detour's squared distance across from pt to segment p-q, and the point's place along it.
float toSegment(const float* pt, const float* p, const float* q, float& t) {
    const float pqx = q[0] - p[0];
    const float pqz = q[2] - p[2];
    float dx = pt[0] - p[0];
    float dz = pt[2] - p[2];
    const float d = pqx * pqx + pqz * pqz;
    t = pqx * dx + pqz * dz;
    if (d > 0) t /= d;
    if (t < 0)
        t = 0;
    else if (t > 1)
        t = 1;
    dx = p[0] + t * pqx - pt[0];
    dz = p[2] + t * pqz - pt[2];
    return dx * dx + dz * dz;
}

} // namespace

void NavSurface::clear() {
    mesh_ = nullptr;
    polys_.clear();
    near_.clear();
    cols_ = rows_ = 0;
}

void NavSurface::markNear(const dtMeshTile& tile) {
    double x0 = tile.verts[0], x1 = x0, z0 = tile.verts[2], z1 = z0;
    for (int i = 0; i < tile.header->vertCount; ++i) {
        x0 = std::min(x0, double(tile.verts[i * 3])), x1 = std::max(x1, double(tile.verts[i * 3]));
        z0 = std::min(z0, double(tile.verts[i * 3 + 2])), z1 = std::max(z1, double(tile.verts[i * 3 + 2]));
    }
    // A point within `reach` of a polygon has a point of it within `reach` along both axes:
    // each row of cells marks the run its centres span, the polygon's extent across over the
    // row's band (as far up and down as reach and half a cell) widened by as much. A margin
    // covers the rounding of a point's cell.
    const double cell = kCell, reach = kOffBy + 0.01, band = reach + 0.5 * cell;
    offX_ = static_cast<float>(x0 - band - 2.0 * cell);
    offZ_ = static_cast<float>(z0 - band - 2.0 * cell);
    cols_ = static_cast<std::size_t>((x1 + band + 2.0 * cell - offX_) / cell) + 1;
    rows_ = static_cast<std::size_t>((z1 + band + 2.0 * cell - offZ_) / cell) + 1;
    near_.assign((cols_ * rows_ + 63) / 64, 0);
    for (const Poly& p : polys_) {
        double pz0 = p.v[2], pz1 = pz0;
        for (int k = 1; k < p.n; ++k)
            pz0 = std::min(pz0, double(p.v[k * 3 + 2])), pz1 = std::max(pz1, double(p.v[k * 3 + 2]));
        const auto r0 = static_cast<std::size_t>(std::max(0.0, (pz0 - band - offZ_) / cell - 1.0));
        const auto r1 = std::min(rows_ - 1, static_cast<std::size_t>((pz1 + band - offZ_) / cell + 1.0));
        for (std::size_t r = r0; r <= r1; ++r) {
            const double cz = offZ_ + (double(r) + 0.5) * cell, lo = cz - band, hi = cz + band;
            // The polygon's extent across within the band: its edges clipped to it.
            double xl = 1e30, xh = -1e30;
            for (int i = 0, j = p.n - 1; i < p.n; j = i++) {
                const double ax = p.v[j * 3], az = p.v[j * 3 + 2], bx = p.v[i * 3], bz = p.v[i * 3 + 2];
                double t0 = 0.0, t1 = 1.0;
                if (az == bz) {
                    if (az < lo || az > hi) continue;
                } else {
                    const double ta = (lo - az) / (bz - az), tb = (hi - az) / (bz - az);
                    t0 = std::max(t0, std::min(ta, tb));
                    t1 = std::min(t1, std::max(ta, tb));
                    if (t0 > t1) continue;
                }
                for (const double t : {t0, t1}) {
                    const double x = ax + (bx - ax) * t;
                    xl = std::min(xl, x), xh = std::max(xh, x);
                }
            }
            if (xl > xh) continue;
            // The cells whose centres lie from xl - band to xh + band.
            const auto c0 =
                static_cast<std::size_t>(std::max(0.0, std::floor((xl - band - offX_) / cell - 0.5)));
            const auto c1 = std::min(
                cols_ - 1, static_cast<std::size_t>(std::floor((xh + band - offX_) / cell - 0.5 + 1e-9)));
            if (c0 > c1) continue;
            // Bits first to last, a word at a time.
            const std::size_t first = r * cols_ + c0, last = r * cols_ + c1;
            const std::size_t w0 = first >> 6, w1 = last >> 6;
            const std::uint64_t head = ~std::uint64_t{0} << (first & 63),
                                tail = ~std::uint64_t{0} >> (63 - (last & 63));
            if (w0 == w1) {
                near_[w0] |= head & tail;
                continue;
            }
            near_[w0] |= head;
            for (std::size_t w = w0 + 1; w < w1; ++w) near_[w] = ~std::uint64_t{0};
            near_[w1] |= tail;
        }
    }
}

void NavSurface::build(const dtNavMesh* mesh) {
    clear();
    if (!mesh || mesh->getMaxTiles() < 1) return;
    const dtMeshTile* tile = mesh->getTile(0);
    for (int i = 1; i < mesh->getMaxTiles(); ++i)
        if (mesh->getTile(i)->header) return; // several tiles: left to Detour
    if (!tile || !tile->header || tile->header->offMeshConCount != 0) return;
    const int count = tile->header->polyCount;
    if (count <= 0 || count > 0xffff) return;
    std::vector<Poly> polys(static_cast<std::size_t>(count));
    for (int ip = 0; ip < count; ++ip) {
        const dtPoly& p = tile->polys[ip];
        if (p.getType() != DT_POLYTYPE_GROUND || p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON)
            return;
        Poly& out = polys[static_cast<std::size_t>(ip)];
        out = Poly{};
        out.flags = p.flags;
        out.n = p.vertCount;
        for (int j = 0; j < p.vertCount; ++j) {
            if (p.neis[j] & DT_EXT_LINK) return; // a portal to another tile
            if (p.neis[j] > count) return;
            out.across[j] = p.neis[j];
            for (int k = 0; k < 3; ++k) out.v[j * 3 + k] = tile->verts[p.verts[j] * 3 + k];
        }
    }
    mesh_ = mesh;
    base_ = mesh->getPolyRefBase(tile);
    salt_ = tile->salt;
    polys_ = std::move(polys);
    markNear(*tile);
}

dtStatus NavSurface::move(const dtNavMeshQuery& q, dtPolyRef start, const float* from, const float* to,
                          const dtQueryFilter& filter, float* result, dtPolyRef* visited, int* count,
                          int maxVisited, Walk* walk) const {
    unsigned int salt = 0, it = 0, ip = 0;
    if (mesh_) mesh_->decodePolyId(start, salt, it, ip);
    if (!mesh_ || !start || it != 0 || salt != salt_ || ip >= polys_.size() || !from || !to || !result ||
        !visited || !count || maxVisited <= 0 || !finite3(from) || !finite3(to)) {
        if (walk) walk->detour = true;
        return q.moveAlongSurface(start, from, to, &filter, result, visited, count, maxVisited);
    }
    *count = 0;
    const unsigned short include = filter.getIncludeFlags(), exclude = filter.getExcludeFlags();

    // Detour's node pool, in the order the polygons were met: the polygon, the node it was
    // reached from (plus one, 0 for none) and whether it has been queued (closed).
    int nodePoly[kMaxNodes], nodeParent[kMaxNodes];
    bool closed[kMaxNodes];
    int nodes = 0;
    nodePoly[0] = static_cast<int>(ip);
    nodeParent[0] = 0;
    closed[0] = true;
    nodes = 1;
    // The queue of nodes to visit; Detour's stack shifts on every pop, the head moves here.
    int queue[kMaxNodes];
    int head = 0, tail = 0;
    queue[tail++] = 0;

    float best[3] = {from[0], from[1], from[2]};
    float bestDist = FLT_MAX;
    int bestNode = -1;

    // The walk stays near the move: within half its length (plus a millimetre) of its middle.
    const float middle[3] = {from[0] + (to[0] - from[0]) * 0.5f, from[1] + (to[1] - from[1]) * 0.5f,
                             from[2] + (to[2] - from[2]) * 0.5f};
    const float lx = to[0] - from[0], ly = to[1] - from[1], lz = to[2] - from[2];
    const float reach = std::sqrt(lx * lx + ly * ly + lz * lz) / 2.0f + 0.001f;
    const float reach2 = reach * reach;

    while (tail > head) {
        const int cur = queue[head++];
        const Poly& p = polys_[static_cast<std::size_t>(nodePoly[cur])];
        const int n = p.n;
        if (inside(to, p.v, n)) {
            bestNode = cur;
            best[0] = to[0], best[1] = to[1], best[2] = to[2];
            break;
        }
        for (int i = 0, j = n - 1; i < n; j = i++) {
            const float* vj = &p.v[j * 3];
            const float* vi = &p.v[i * 3];
            int nei = -1;
            if (p.across[j]) {
                const int idx = p.across[j] - 1;
                const unsigned short flags = polys_[static_cast<std::size_t>(idx)].flags;
                if ((flags & include) != 0 && (flags & exclude) == 0) nei = idx;
            }
            float t = 0.0f;
            if (nei < 0) {
                // A wall: its point nearest to the end.
                const float d = toSegment(to, vj, vi, t);
                if (d < bestDist) {
                    best[0] = vj[0] + (vi[0] - vj[0]) * t;
                    best[1] = vj[1] + (vi[1] - vj[1]) * t;
                    best[2] = vj[2] + (vi[2] - vj[2]) * t;
                    bestDist = d;
                    bestNode = cur;
                }
                continue;
            }
            // The neighbour's node, met before or taken from the pool while it lasts.
            int node = -1;
            for (int k = 0; k < nodes; ++k)
                if (nodePoly[k] == nei) {
                    node = k;
                    break;
                }
            if (node < 0) {
                if (nodes >= kMaxNodes) {
                    if (walk) walk->poolFull = true;
                    continue;
                }
                node = nodes++;
                nodePoly[node] = nei;
                nodeParent[node] = 0;
                closed[node] = false;
            }
            if (closed[node]) continue;
            if (toSegment(middle, vj, vi, t) > reach2) continue;
            if (tail - head < kMaxWaiting) {
                nodeParent[node] = cur + 1;
                closed[node] = true;
                queue[tail++] = node;
            }
        }
    }

    if (walk) walk->nodes = nodes;
    dtStatus status = DT_SUCCESS;
    int n = 0;
    if (bestNode >= 0) {
        // The polygons from the start to the best one's, as many as there is room for.
        int path[kMaxNodes];
        int len = 0;
        for (int node = bestNode + 1; node != 0; node = nodeParent[node - 1]) path[len++] = node - 1;
        for (int k = len - 1; k >= 0; --k) {
            visited[n++] = base_ | static_cast<dtPolyRef>(nodePoly[path[k]]);
            if (n >= maxVisited) {
                status |= DT_BUFFER_TOO_SMALL;
                break;
            }
        }
    }
    result[0] = best[0], result[1] = best[1], result[2] = best[2];
    *count = n;
    return status;
}

} // namespace throng
