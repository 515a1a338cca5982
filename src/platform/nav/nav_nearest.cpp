#include "platform/nav/nav_nearest.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace throng {

namespace {

bool finite3(const float* v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

float clampTo(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

bool overlaps(const std::uint16_t* alo, const std::uint16_t* ahi, const std::uint16_t* blo,
              const std::uint16_t* bhi) {
    return !(alo[0] > bhi[0] || ahi[0] < blo[0]) && !(alo[1] > bhi[1] || ahi[1] < blo[1]) &&
           !(alo[2] > bhi[2] || ahi[2] < blo[2]);
}

// Detour's rank of a polygon whose closest point to the centre is pt: over it, the height
// beyond the climb, squared; off it, the squared distance.
float rankOf(const float* centre, const float* pt, bool over, float climb) {
    const float diff[3] = {centre[0] - pt[0], centre[1] - pt[1], centre[2] - pt[2]};
    if (over) {
        const float d = std::fabs(diff[1]) - climb;
        return d > 0 ? d * d : 0;
    }
    return diff[0] * diff[0] + diff[1] * diff[1] + diff[2] * diff[2];
}

} // namespace

void NavNearestIndex::clear() {
    mesh_ = nullptr;
    tile_ = nullptr;
    leaves_.clear();
    bucketStart_.clear();
    bucketLeaf_.clear();
    rims_.clear();
    cornerX_.clear();
    cornerZ_.clear();
    edges_.clear();
    laneAx_.clear();
    laneAz_.clear();
    lanePx_.clear();
    lanePz_.clear();
    laneLen_.clear();
}

void NavNearestIndex::build(const dtNavMesh* mesh) {
    clear();
    if (!mesh || mesh->getMaxTiles() < 1) return;
    const dtMeshTile* tile = mesh->getTile(0);
    for (int i = 1; i < mesh->getMaxTiles(); ++i)
        if (mesh->getTile(i)->header) return; // several tiles: left to Detour
    if (!tile || !tile->header || !tile->bvTree || tile->header->bvNodeCount <= 0 || !tile->detailMeshes)
        return;
    const dtMeshHeader& h = *tile->header;
    const int nodes = h.bvNodeCount;

    // The walk of the tree meets exactly the leaves whose own bounds overlap the box when every
    // node's bounds hold those of the leaves below it: check that, with the escapes' nesting.
    std::vector<int> open; // nodes whose subtree is being walked
    std::vector<Leaf> leaves;
    for (int n = 0; n < nodes; ++n) {
        while (!open.empty() && n >= open.back() - tile->bvTree[open.back()].i) open.pop_back();
        const dtBVNode& node = tile->bvTree[n];
        for (int a : open) {
            const dtBVNode& up = tile->bvTree[a];
            for (int k = 0; k < 3; ++k)
                if (node.bmin[k] < up.bmin[k] || node.bmax[k] > up.bmax[k]) return;
        }
        if (node.i < 0) {
            if (node.i == INT_MIN || n - node.i > nodes) return;
            if (!open.empty() && n - node.i > open.back() - tile->bvTree[open.back()].i) return;
            open.push_back(n);
            continue;
        }
        // Detour sizes the tree at twice the polygons and walks all of it: the node left over
        // at the end is a leaf of polygon 0 at the tile's corner, met again by boxes there.
        if (node.i >= h.polyCount) return;
        const dtPoly& poly = tile->polys[node.i];
        if (poly.getType() != DT_POLYTYPE_GROUND || node.i >= h.detailMeshCount) return;
        Leaf leaf{};
        std::copy(node.bmin, node.bmin + 3, leaf.lo);
        std::copy(node.bmax, node.bmax + 3, leaf.hi);
        leaf.poly = node.i;
        leaf.order = n;
        // Detour's closest point lies on a segment between two of these points; a little slack
        // covers its rounding, so the bound never says "farther" of a polygon that is not.
        float x0 = tile->verts[poly.verts[0] * 3], x1 = x0;
        float z0 = tile->verts[poly.verts[0] * 3 + 2], z1 = z0;
        auto take = [&](const float* v) {
            x0 = std::min(x0, v[0]);
            x1 = std::max(x1, v[0]);
            z0 = std::min(z0, v[2]);
            z1 = std::max(z1, v[2]);
        };
        for (int i = 1; i < poly.vertCount; ++i) take(&tile->verts[poly.verts[i] * 3]);
        const dtPolyDetail& pd = tile->detailMeshes[node.i];
        for (unsigned k = 0; k < pd.vertCount; ++k) take(&tile->detailVerts[(pd.vertBase + k) * 3]);
        auto slack = [](float v) { return 1e-3f + 1e-5f * std::fabs(v); };
        leaf.x0 = x0 - slack(x0);
        leaf.x1 = x1 + slack(x1);
        leaf.z0 = z0 - slack(z0);
        leaf.z1 = z1 + slack(z1);
        leaves.push_back(leaf);
    }
    if (leaves.empty()) return;

    // Buckets of about one polygon's size, a power of two in the tree's units.
    int hx = 1, hz = 1;
    for (const Leaf& l : leaves) {
        hx = std::max(hx, l.hi[0] + 1);
        hz = std::max(hz, l.hi[2] + 1);
    }
    const double side = std::sqrt(double(hx) * double(hz) / double(leaves.size()));
    int shift = 0;
    while (shift < 12 && double(2 << shift) <= side) ++shift;
    const int nx = ((hx - 1) >> shift) + 1, nz = ((hz - 1) >> shift) + 1;
    std::vector<int> start(static_cast<std::size_t>(nx * nz + 1), 0);
    for (const Leaf& l : leaves)
        for (int bz = l.lo[2] >> shift; bz <= (l.hi[2] >> shift); ++bz)
            for (int bx = l.lo[0] >> shift; bx <= (l.hi[0] >> shift); ++bx) ++start[bz * nx + bx + 1];
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<int> fill(start.begin(), start.end() - 1);
    std::vector<Slot> entries(static_cast<std::size_t>(start.back()));
    for (std::size_t li = 0; li < leaves.size(); ++li) {
        const Leaf& l = leaves[li];
        for (int bz = l.lo[2] >> shift; bz <= (l.hi[2] >> shift); ++bz)
            for (int bx = l.lo[0] >> shift; bx <= (l.hi[0] >> shift); ++bx)
                entries[static_cast<std::size_t>(fill[bz * nx + bx]++)] = {
                    {l.lo[0], l.lo[1], l.lo[2]}, {l.hi[0], l.hi[1], l.hi[2]}, static_cast<int>(li)};
    }

    // Each polygon's corners, and the rim edges of its detail triangles as Detour walks them:
    // triangle by triangle, edges 2-0, 0-1, 1-2, those flagged as on the polygon's boundary.
    std::vector<Rim> rims(static_cast<std::size_t>(h.polyCount));
    std::vector<float> cornerX, cornerZ;
    std::vector<Edge> edges;
    for (int ip = 0; ip < h.polyCount && ip < h.detailMeshCount; ++ip) {
        const dtPoly& poly = tile->polys[ip];
        Rim& rim = rims[static_cast<std::size_t>(ip)];
        rim.corner = static_cast<int>(cornerX.size());
        rim.corners = poly.vertCount;
        for (int i = 0; i < poly.vertCount; ++i) {
            cornerX.push_back(tile->verts[poly.verts[i] * 3]);
            cornerZ.push_back(tile->verts[poly.verts[i] * 3 + 2]);
        }
        rim.edge = static_cast<int>(edges.size());
        const dtPolyDetail& pd = tile->detailMeshes[ip];
        for (unsigned j = 0; j < pd.triCount; ++j) {
            const unsigned char* t = &tile->detailTris[(pd.triBase + j) * 4];
            const float* v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = t[k] < poly.vertCount
                           ? &tile->verts[poly.verts[t[k]] * 3]
                           : &tile->detailVerts[(pd.vertBase + (t[k] - poly.vertCount)) * 3];
            for (int k = 0, e = 2; k < 3; e = k++) {
                if ((dtGetDetailTriEdgeFlags(t[3], e) & DT_DETAIL_EDGE_BOUNDARY) == 0) continue;
                Edge edge{};
                std::copy(v[e], v[e] + 3, edge.a);
                std::copy(v[k], v[k] + 3, edge.b);
                edges.push_back(edge);
            }
        }
        rim.edges = static_cast<int>(edges.size()) - rim.edge;
        while (edges.size() % 4) edges.push_back(Edge{}); // the next polygon starts a run
    }
    const std::size_t lanes = edges.size();
    std::vector<float> ax(lanes), az(lanes), qx(lanes), qz(lanes), len(lanes);
    for (const Rim& rim : rims)
        for (int i = 0; i < (rim.edges + 3) / 4 * 4; ++i) {
            const auto at = static_cast<std::size_t>(rim.edge + i);
            if (i >= rim.edges) {
                ax[at] = std::numeric_limits<float>::quiet_NaN();
                continue;
            }
            const Edge& e = edges[at];
            ax[at] = e.a[0];
            az[at] = e.a[2];
            qx[at] = e.b[0] - e.a[0];
            qz[at] = e.b[2] - e.a[2];
            len[at] = qx[at] * qx[at] + qz[at] * qz[at];
        }

    mesh_ = mesh;
    tile_ = tile;
    base_ = mesh->getPolyRefBase(tile);
    climb_ = h.walkableClimb;
    const dtNavMeshParams& grid = *mesh->getParams();
    std::copy(grid.orig, grid.orig + 3, orig_);
    tileW_ = grid.tileWidth;
    tileH_ = grid.tileHeight;
    shift_ = shift;
    nx_ = nx;
    nz_ = nz;
    leaves_ = std::move(leaves);
    bucketStart_ = std::move(start);
    bucketLeaf_ = std::move(entries);
    rims_ = std::move(rims);
    cornerX_ = std::move(cornerX);
    cornerZ_ = std::move(cornerZ);
    edges_ = std::move(edges);
    laneAx_ = std::move(ax);
    laneAz_ = std::move(az);
    lanePx_ = std::move(qx);
    lanePz_ = std::move(qz);
    laneLen_ = std::move(len);
}

// Detour's own box: the tiles it reaches by the mesh's grid, then clamped to the tile and
// quantised outwards as its tree walk does.
NavNearestIndex::Box NavNearestIndex::boxOf(const float* centre, const float* half) const {
    Box b;
    float bmin[3], bmax[3];
    for (int k = 0; k < 3; ++k) {
        bmin[k] = centre[k] - half[k];
        bmax[k] = centre[k] + half[k];
    }
    const dtMeshHeader& h = *tile_->header;
    // A box from within the tile at (0, 0) (short of its last thousandth) to at or past its start reaches
    // just that tile's place, whatever the mesh's rounding; anything else asks the mesh.
    const bool plain = h.x == 0 && h.y == 0 && bmax[0] - orig_[0] >= 0 && bmax[2] - orig_[2] >= 0 &&
                       bmin[0] - orig_[0] <= 0.999f * tileW_ && bmin[2] - orig_[2] <= 0.999f * tileH_;
    if (plain) {
        b.touches = true;
    } else {
        int minx = 0, miny = 0, maxx = 0, maxy = 0;
        mesh_->calcTileLoc(bmin, &minx, &miny);
        mesh_->calcTileLoc(bmax, &maxx, &maxy);
        b.touches = h.x >= minx && h.x <= maxx && h.y >= miny && h.y <= maxy;
    }
    if (!b.touches) return b;
    const float qfac = h.bvQuantFactor;
    for (int k = 0; k < 3; ++k) {
        const float lo = clampTo(bmin[k], h.bmin[k], h.bmax[k]) - h.bmin[k];
        const float hi = clampTo(bmax[k], h.bmin[k], h.bmax[k]) - h.bmin[k];
        b.lo[k] = static_cast<std::uint16_t>(static_cast<unsigned short>(qfac * lo) & 0xfffe);
        b.hi[k] = static_cast<std::uint16_t>(static_cast<unsigned short>(qfac * hi + 1) | 1);
    }
    return b;
}

bool NavNearestIndex::gather(const dtQueryFilter& filter, const float* centre, const Box& box,
                             const Box* skip, Candidate* out, int& count) const {
    count = 0;
    if (!box.touches) return true;
    const int bx0 = box.lo[0] >> shift_, bz0 = box.lo[2] >> shift_;
    const int bx1 = std::min(box.hi[0] >> shift_, nx_ - 1), bz1 = std::min(box.hi[2] >> shift_, nz_ - 1);
    const unsigned short include = filter.getIncludeFlags(), exclude = filter.getExcludeFlags();
    const bool skipping = skip && skip->touches;
    const float cx = centre[0], cz = centre[2];
    const bool several = bx1 > bx0 || bz1 > bz0;
#if defined(__SSE2__)
    // A slot's bounds side by side, against the box's: lanes 0-2 its low corner beyond the
    // box's high one, lanes 3-5 its high corner short of the box's low one (unsigned, as
    // signed lanes with the top bit flipped).
    static_assert(sizeof(Slot) == 16 && offsetof(Slot, hi) == 6);
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i bounds =
        _mm_xor_si128(_mm_setr_epi16(static_cast<short>(box.hi[0]), static_cast<short>(box.hi[1]),
                                     static_cast<short>(box.hi[2]), static_cast<short>(box.lo[0]),
                                     static_cast<short>(box.lo[1]), static_cast<short>(box.lo[2]), 0, 0),
                      flip);
#endif
    for (int bz = bz0; bz <= bz1; ++bz)
        for (int bx = bx0; bx <= bx1; ++bx) {
            const Slot* e = bucketLeaf_.data() + bucketStart_[static_cast<std::size_t>(bz * nx_ + bx)];
            const Slot* end = bucketLeaf_.data() + bucketStart_[static_cast<std::size_t>(bz * nx_ + bx + 1)];
            for (; e != end; ++e) {
#if defined(__SSE2__)
                const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e)), flip);
                if ((_mm_movemask_epi8(_mm_cmpgt_epi16(v, bounds)) & 0x003f) |
                    (_mm_movemask_epi8(_mm_cmpgt_epi16(bounds, v)) & 0x0fc0))
                    continue;
#else
                if (!overlaps(box.lo, box.hi, e->lo, e->hi)) continue;
#endif
                // A leaf in several buckets is taken in the one holding the low corner of its
                // overlap with the box.
                if (several && ((std::max(e->lo[0], box.lo[0]) >> shift_) != bx ||
                                (std::max(e->lo[2], box.lo[2]) >> shift_) != bz))
                    continue;
                if (skipping && overlaps(skip->lo, skip->hi, e->lo, e->hi)) continue;
                const Leaf& l = leaves_[static_cast<std::size_t>(e->leaf)];
                const unsigned short flags = tile_->polys[l.poly].flags;
                if ((flags & include) == 0 || (flags & exclude) != 0) continue;
                if (count == limit_) return false;
                const float dx = cx < l.x0 ? l.x0 - cx : (cx > l.x1 ? cx - l.x1 : 0.0f);
                const float dz = cz < l.z0 ? l.z0 - cz : (cz > l.z1 ? cz - l.z1 : 0.0f);
                out[count++] = {dx * dx + dz * dz, e->leaf};
            }
        }
    return true;
}

bool NavNearestIndex::closestOff(int poly, const float* centre, float* pt, bool beyond) const {
    const Rim& rim = rims_[static_cast<std::size_t>(poly)];
    const float px = centre[0], pz = centre[2];
    if (rim.edges == 0) return false;
    // Crossings of a ray along +x: inside (over the polygon) is left to Detour, as is the
    // rim itself, where the two tests could round apart. Beyond the bounds (wider than the
    // corners' by more than any rounding) there is no crossing, or an even number.
    if (!beyond) {
        const float* cx = cornerX_.data() + rim.corner;
        const float* cz = cornerZ_.data() + rim.corner;
        bool inside = false;
        for (int i = 0, j = rim.corners - 1; i < rim.corners; j = i++)
            if (((cz[i] > pz) != (cz[j] > pz)) &&
                (px < (cx[j] - cx[i]) * (pz - cz[i]) / (cz[j] - cz[i]) + cx[i]))
                inside = !inside;
        if (inside) return false;
    }
    // The first rim edge strictly nearest across, and the point along it, in Detour's
    // arithmetic: each lane works out one edge as its point-to-segment distance does.
    float dmin = FLT_MAX, tmin = 0.0f;
    const Edge* best = nullptr;
    const auto first = static_cast<std::size_t>(rim.edge);
    for (int i = 0; i < rim.edges; i += 4) {
        alignas(16) float dist[4], ts[4];
        const std::size_t at = first + static_cast<std::size_t>(i);
#if defined(__SSE2__)
        const __m128 x = _mm_set1_ps(px), z = _mm_set1_ps(pz), zero = _mm_setzero_ps(),
                     one = _mm_set1_ps(1.0f);
        const __m128 ax = _mm_loadu_ps(&laneAx_[at]), az = _mm_loadu_ps(&laneAz_[at]);
        const __m128 qx = _mm_loadu_ps(&lanePx_[at]), qz = _mm_loadu_ps(&lanePz_[at]);
        const __m128 len = _mm_loadu_ps(&laneLen_[at]);
        __m128 t = _mm_add_ps(_mm_mul_ps(qx, _mm_sub_ps(x, ax)), _mm_mul_ps(qz, _mm_sub_ps(z, az)));
        const __m128 positive = _mm_cmpgt_ps(len, zero);
        t = _mm_or_ps(_mm_and_ps(positive, _mm_div_ps(t, len)), _mm_andnot_ps(positive, t));
        t = _mm_andnot_ps(_mm_cmplt_ps(t, zero), t); // below 0: 0 (a -0 stays)
        const __m128 above = _mm_cmpgt_ps(t, one);
        t = _mm_or_ps(_mm_and_ps(above, one), _mm_andnot_ps(above, t));
        const __m128 dx = _mm_sub_ps(_mm_add_ps(ax, _mm_mul_ps(t, qx)), x);
        const __m128 dz = _mm_sub_ps(_mm_add_ps(az, _mm_mul_ps(t, qz)), z);
        _mm_store_ps(dist, _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dz, dz)));
        _mm_store_ps(ts, t);
#else
        for (int k = 0; k < 4; ++k) {
            const std::size_t e = at + static_cast<std::size_t>(k);
            float t = lanePx_[e] * (px - laneAx_[e]) + lanePz_[e] * (pz - laneAz_[e]);
            if (laneLen_[e] > 0) t /= laneLen_[e];
            if (t < 0)
                t = 0;
            else if (t > 1)
                t = 1;
            const float dx = laneAx_[e] + t * lanePx_[e] - px, dz = laneAz_[e] + t * lanePz_[e] - pz;
            dist[k] = dx * dx + dz * dz;
            ts[k] = t;
        }
#endif
        for (int k = 0; k < 4; ++k)
            if (dist[k] < dmin) {
                dmin = dist[k];
                tmin = ts[k];
                best = &edges_[at + static_cast<std::size_t>(k)];
            }
    }
    if (!best || dmin < 1e-6f) return false;
    for (int k = 0; k < 3; ++k) pt[k] = best->a[k] + (best->b[k] - best->a[k]) * tmin;
    return true;
}

void NavNearestIndex::rank(const dtNavMeshQuery& q, const float* centre, Candidate* cands, int count,
                           Hit& hit) const {
    // Nearest bound first (insertion sort: a box meets a few dozen polygons at most).
    for (int i = 1; i < count; ++i) {
        const Candidate c = cands[i];
        int j = i;
        for (; j > 0 && cands[j - 1].low > c.low; --j) cands[j] = cands[j - 1];
        cands[j] = c;
    }
    for (int i = 0; i < count; ++i) {
        // Every polygon left ranks above the best: it cannot win, nor tie.
        if (cands[i].low > hit.rank * 1.0001f) break;
        const Leaf& l = leaves_[static_cast<std::size_t>(cands[i].leaf)];
        const dtPolyRef ref = base_ | static_cast<dtPolyRef>(l.poly);
        float pt[3];
        bool over = false;
        if (!closestOff(l.poly, centre, pt, cands[i].low > 0.0f))
            q.closestPointOnPoly(ref, centre, pt, &over);
        const float d = rankOf(centre, pt, over, climb_);
        // Detour keeps the first strictly nearer one in its walk: the earlier leaf wins a tie.
        if (d < hit.rank || (d == hit.rank && l.order < hit.order)) {
            hit.ref = ref;
            std::copy(pt, pt + 3, hit.pt);
            hit.over = over;
            hit.rank = d;
            hit.order = l.order;
        }
    }
}

bool NavNearestIndex::detour(const dtNavMeshQuery& q, const dtQueryFilter& filter, const float* centre,
                             const float* half, Hit& hit) const {
    hit = Hit{};
    dtPolyRef ref = 0;
    float pt[3];
    bool over = false;
    if (dtStatusFailed(q.findNearestPoly(centre, half, &filter, &ref, pt, &over)) || ref == 0) return false;
    hit.ref = ref;
    std::copy(pt, pt + 3, hit.pt);
    hit.over = over;
    hit.rank = rankOf(centre, pt, over, climb_);
    // The polygon ranks by the first of its leaves the box meets.
    const Box box = boxOf(centre, half);
    const int poly = static_cast<int>(mesh_->decodePolyIdPoly(ref));
    hit.order = INT_MAX;
    for (const Leaf& l : leaves_)
        if (l.poly == poly && overlaps(box.lo, box.hi, l.lo, l.hi)) hit.order = std::min(hit.order, l.order);
    return true;
}

bool NavNearestIndex::find(const dtNavMeshQuery& q, const dtQueryFilter& filter, const float* centre,
                           const float* half, Hit& hit) const {
    hit = Hit{};
    if (!finite3(centre) || !finite3(half)) return false; // Detour refuses such a box
    const Box box = boxOf(centre, half);
    Candidate cands[kCandidates];
    int count = 0;
    if (!gather(filter, centre, box, nullptr, cands, count)) return detour(q, filter, centre, half, hit);
    rank(q, centre, cands, count, hit);
    return hit.ref != 0;
}

bool NavNearestIndex::findBeyond(const dtNavMeshQuery& q, const dtQueryFilter& filter, const float* centre,
                                 const float* half, const float* inner, Hit& hit) const {
    if (!finite3(centre) || !finite3(half) || !finite3(inner)) return find(q, filter, centre, half, hit);
    const Box box = boxOf(centre, half), skip = boxOf(centre, inner);
    Candidate cands[kCandidates];
    int count = 0;
    if (!gather(filter, centre, box, &skip, cands, count)) return detour(q, filter, centre, half, hit);
    rank(q, centre, cands, count, hit);
    return hit.ref != 0;
}

std::vector<dtPolyRef> NavNearestIndex::polysIn(const dtQueryFilter& filter, const float* centre,
                                                const float* half) const {
    std::vector<dtPolyRef> refs;
    if (!usable() || !finite3(centre) || !finite3(half)) return refs;
    std::vector<Candidate> cands(leaves_.size());
    int count = 0;
    if (!gather(filter, centre, boxOf(centre, half), nullptr, cands.data(), count)) {
        // More than one search takes: the same walk without the limit.
        count = 0;
        const Box box = boxOf(centre, half);
        for (std::size_t i = 0; i < leaves_.size(); ++i) {
            const Leaf& l = leaves_[i];
            const unsigned short flags = tile_->polys[l.poly].flags;
            if (overlaps(box.lo, box.hi, l.lo, l.hi) && (flags & filter.getIncludeFlags()) != 0 &&
                (flags & filter.getExcludeFlags()) == 0)
                cands[static_cast<std::size_t>(count++)] = {0.0f, static_cast<int>(i)};
        }
    }
    std::sort(cands.begin(), cands.begin() + count,
              [](const Candidate& a, const Candidate& b) { return a.leaf < b.leaf; });
    for (int i = 0; i < count; ++i)
        refs.push_back(base_ | static_cast<dtPolyRef>(leaves_[static_cast<std::size_t>(cands[i].leaf)].poly));
    return refs;
}

} // namespace throng
