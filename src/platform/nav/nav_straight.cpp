/*
 * Turns a corridor of polygon references into corner points by pulling a funnel through the edges
 * the polygons share. find clamps both ends onto their polygons, walks the portals while narrowing
 * the funnel, and writes a corner through appendPoint whenever one side crosses the other. Two
 * stores carry over between calls: a table of portals keyed by polygon pair and a small ring of
 * clamped ends. Both belong to the mesh remembered in mesh_, so find empties them when the query's
 * mesh differs. As find writes to these stores, two threads must not use one object at once.
 */
#include "platform/nav/nav_straight.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>

#include <cstring>

namespace throng {

namespace {

// dtVequal's test, inlined: its threshold is a local static there, which keeps it a call.
constexpr float kSame = (1.0f / 16384.0f) * (1.0f / 16384.0f);
// Compares squared distances, so kSame is squared too: points closer than 1/16384 of a unit count
// as one. Height takes part, unlike in the funnel's area tests.
bool samePoint(const float* a, const float* b) {
    return dtVdistSqr(a, b) < kSame;
}

// Detour's point-in-polygon crossing test (the one closestPointOnPolyBoundary asks first), the
// same sums in the same order: a point it finds inside is its own closest point.
bool insidePoly(const dtNavMesh& mesh, dtPolyRef ref, const float* pt) {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    // A bad reference reads as outside, which sends closestOnPoly on to Detour, whose failure then
    // reaches find.
    if (dtStatusFailed(mesh.getTileAndPolyByRef(ref, &tile, &poly))) return false;
    const int n = poly->vertCount;
    bool c = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        const float* vi = &tile->verts[poly->verts[i] * 3];
        const float* vj = &tile->verts[poly->verts[j] * 3];
        // The first half lets through only edges whose ends lie on either side of the point's z,
        // so the division never meets a zero. In a square from (0, 0) to (2, 2), the point (1, 1)
        // straddles the edges x = 0 and x = 2 but lies left of the second alone: one flip, inside.
        if (((vi[2] > pt[2]) != (vj[2] > pt[2])) &&
            (pt[0] < (vj[0] - vi[0]) * (pt[2] - vi[2]) / (vj[2] - vi[2]) + vi[0]))
            c = !c;
    }
    return c;
}

// closestPointOnPolyBoundary's answer: the point itself inside, Detour's clamp outside.
bool closestOnPoly(const dtNavMeshQuery& q, const dtNavMesh& mesh, dtPolyRef ref, const float* pos,
                   float* closest) {
    if (insidePoly(mesh, ref, pos)) {
        // The height stays that of pos; nothing is projected onto the polygon's surface.
        dtVcopy(closest, pos);
        return true;
    }
    return dtStatusSucceed(q.closestPointOnPolyBoundary(ref, pos, closest));
}

// Detour's rule for adding a point: one equal to the last (within its epsilon) only takes the
// new flags and ref; a full buffer or the path's end stops the walk.
dtStatus appendPoint(const float* pos, unsigned char flags, dtPolyRef ref, float* path,
                     unsigned char* pathFlags, dtPolyRef* pathRefs, int* count, int maxCount) {
    // With start and end at the same spot, the start's entry is kept but its flag becomes
    // DT_STRAIGHTPATH_END and its ref 0, and the count stays 1.
    if (*count > 0 && samePoint(&path[(*count - 1) * 3], pos)) {
        if (pathFlags) pathFlags[*count - 1] = flags;
        if (pathRefs) pathRefs[*count - 1] = ref;
        return DT_IN_PROGRESS;
    }
    dtVcopy(&path[*count * 3], pos);
    if (pathFlags) pathFlags[*count] = flags;
    if (pathRefs) pathRefs[*count] = ref;
    ++*count;
    if (*count >= maxCount) return DT_SUCCESS | DT_BUFFER_TOO_SMALL;
    if (flags == DT_STRAIGHTPATH_END) return DT_SUCCESS;
    return DT_IN_PROGRESS;
}

// A ref of 0 marks a funnel side that came from the path's end rather than from a portal, so a
// corner there is the end itself.
unsigned char cornerFlags(dtPolyRef ref, unsigned char type) {
    if (!ref) return DT_STRAIGHTPATH_END;
    return type == DT_POLYTYPE_OFFMESH_CONNECTION ? DT_STRAIGHTPATH_OFFMESH_CONNECTION : 0;
}

} // namespace

// Default entries hold reference 0, which both look-ups refuse to match, so they count as empty.
void NavStraightPath::clear() {
    portals_.fill(Portal{});
    ends_.fill(End{});
    nextEnd_ = 0;
    mesh_ = nullptr;
}

const NavStraightPath::Portal* NavStraightPath::portal(const dtNavMesh& mesh, dtPolyRef from, dtPolyRef to) {
    const std::uint64_t key = (static_cast<std::uint64_t>(from) << 32) | to;
    // Shifting a 64-bit product right by 54 leaves ten bits, slots 0 to 1023: the shift and
    // kPortals must change together. Two pairs falling on one slot simply replace each other.
    Portal& slot = portals_[(key * 0x9E3779B97F4A7C15ull) >> 54];
    if (slot.from == from && slot.to == to && from != 0) [[likely]]
        return &slot;
    return fetch(mesh, from, to, slot);
}

const NavStraightPath::Portal* NavStraightPath::fetch(const dtNavMesh& mesh, dtPolyRef from, dtPolyRef to,
                                                      Portal& slot) {
    const dtMeshTile* fromTile = nullptr;
    const dtPoly* fromPoly = nullptr;
    const dtMeshTile* toTile = nullptr;
    const dtPoly* toPoly = nullptr;
    if (dtStatusFailed(mesh.getTileAndPolyByRef(from, &fromTile, &fromPoly)) ||
        dtStatusFailed(mesh.getTileAndPolyByRef(to, &toTile, &toPoly)))
        return nullptr;
    if (fromPoly->getType() != DT_POLYTYPE_GROUND || toPoly->getType() != DT_POLYTYPE_GROUND) return nullptr;
    const dtLink* link = nullptr;
    for (unsigned int i = fromPoly->firstLink; i != DT_NULL_LINK; i = fromTile->links[i].next)
        if (fromTile->links[i].ref == to) {
            link = &fromTile->links[i];
            break;
        }
    // The slot is written only past this last refusal, so a failed fetch leaves the pair it held
    // intact.
    if (!link || link->side != 0xff) return nullptr; // tile borders clamp the portal: Detour's
    const int v0 = fromPoly->verts[link->edge];
    // The last edge wraps to the first corner: in a polygon of five, edge 4 runs from corner 4 to
    // corner 0.
    const int v1 =
        fromPoly->verts[link->edge + 1 < static_cast<int>(fromPoly->vertCount) ? link->edge + 1 : 0];
    slot.from = from;
    slot.to = to;
    dtVcopy(slot.left, &fromTile->verts[v0 * 3]);
    dtVcopy(slot.right, &fromTile->verts[v1 * 3]);
    slot.toType = toPoly->getType();
    return &slot;
}

// Reads mesh_, so find must set it first. Positions match by their bytes, so the slightest move of
// the end is a miss and is worked out afresh.
bool NavStraightPath::closestEnd(const dtNavMeshQuery& q, dtPolyRef ref, const float* pos, float* closest) {
    for (const End& e : ends_)
        if (e.ref == ref && ref != 0 && std::memcmp(e.pos, pos, sizeof(e.pos)) == 0) {
            dtVcopy(closest, e.closest);
            return true;
        }
    if (!closestOnPoly(q, *mesh_, ref, pos, closest)) return false;
    End& e = ends_[nextEnd_];
    // The oldest entry goes first: a ninth end overwrites the first. Failures return before this
    // and are not kept.
    nextEnd_ = (nextEnd_ + 1) % kEnds;
    e.ref = ref;
    std::memcpy(e.pos, pos, sizeof(e.pos));
    dtVcopy(e.closest, closest);
    return true;
}

dtStatus NavStraightPath::find(const dtNavMeshQuery& q, const float* startPos, const float* endPos,
                               const dtPolyRef* path, int pathSize, float* straightPath,
                               unsigned char* straightPathFlags, dtPolyRef* straightPathRefs,
                               int* straightPathCount, int maxStraightPath) {
    // Can also be called halfway through the walk, since Detour resets the count and writes the
    // points again from the start.
    const auto detour = [&] {
        return q.findStraightPath(startPos, endPos, path, pathSize, straightPath, straightPathFlags,
                                  straightPathRefs, straightPathCount, maxStraightPath, 0);
    };
    const dtNavMesh* mesh = q.getAttachedNavMesh();
    if (!mesh || !straightPathCount || !startPos || !endPos || !path || pathSize <= 0 || !path[0] ||
        maxStraightPath <= 0 || !dtVisfinite(startPos) || !dtVisfinite(endPos))
        return detour();
    // Meshes are told apart by address alone, so an owner that changes a mesh in place must call
    // clear() itself.
    if (mesh != mesh_) {
        clear();
        mesh_ = mesh;
    }
    float closestStart[3], closestEndPos[3];
    if (!closestOnPoly(q, *mesh, path[0], startPos, closestStart) ||
        !closestEnd(q, path[pathSize - 1], endPos, closestEndPos))
        return detour();

    *straightPathCount = 0;
    dtStatus stat = appendPoint(closestStart, DT_STRAIGHTPATH_START, path[0], straightPath, straightPathFlags,
                                straightPathRefs, straightPathCount, maxStraightPath);
    if (stat != DT_IN_PROGRESS) return stat;
    if (pathSize > 1) {
        float apex[3], portalLeft[3], portalRight[3];
        dtVcopy(apex, closestStart);
        // Both sides start collapsed onto the apex; the samePoint tests below then let the first
        // portal open them.
        dtVcopy(portalLeft, apex);
        dtVcopy(portalRight, apex);
        int leftIndex = 0, rightIndex = 0;
        unsigned char leftType = 0, rightType = 0;
        dtPolyRef leftRef = path[0], rightRef = path[0];
        for (int i = 0; i < pathSize; ++i) {
            const float* left;
            const float* right;
            unsigned char toType;
            if (i + 1 < pathSize) {
                const Portal* p = portal(*mesh, path[i], path[i + 1]);
                if (!p) return detour();
                left = p->left;
                right = p->right;
                toType = p->toType;
                if (i == 0) { // starting on the first portal: past it already
                    float t;
                    if (dtDistancePtSegSqr2D(apex, left, right, t) < dtSqr(0.001f)) continue;
                }
            } else {
                // The end acts as a last portal of no width, which makes the funnel settle any
                // corner still standing before it.
                left = right = closestEndPos;
                toType = DT_POLYTYPE_GROUND;
            }
            // The funnel's right side: narrow it, or the left side is crossed and is a corner.
            if (dtTriArea2D(apex, portalRight, right) <= 0.0f) {
                // With the apex at (0, 0) and sides through x = -1 and x = 1 at z = 2, a right
                // point at x = 0.5 gives areas -1 and 3 and narrows the funnel. One at x = -2
                // gives -6 and -2: it has passed the left side, so (-1, 2) becomes the corner.
                if (samePoint(apex, portalRight) || dtTriArea2D(apex, portalLeft, right) > 0.0f) {
                    dtVcopy(portalRight, right);
                    rightRef = i + 1 < pathSize ? path[i + 1] : 0;
                    rightType = toType;
                    rightIndex = i;
                } else {
                    dtVcopy(apex, portalLeft);
                    const int apexIndex = leftIndex;
                    stat =
                        appendPoint(apex, cornerFlags(leftRef, leftType), leftRef, straightPath,
                                    straightPathFlags, straightPathRefs, straightPathCount, maxStraightPath);
                    if (stat != DT_IN_PROGRESS) return stat;
                    dtVcopy(portalLeft, apex);
                    dtVcopy(portalRight, apex);
                    leftIndex = rightIndex = apexIndex;
                    // The walk goes back to the portal that gave the corner, and the loop's step
                    // moves to the next: a corner from portal 3 found at portal 7 resumes at 4.
                    // Portals in between are tested again from the new apex.
                    i = apexIndex;
                    continue;
                }
            }
            // The left side, likewise.
            if (dtTriArea2D(apex, portalLeft, left) >= 0.0f) {
                // The signs are mirrored: a left point narrows while it stays on the left of the
                // right side, and otherwise the right side's point becomes the corner.
                if (samePoint(apex, portalLeft) || dtTriArea2D(apex, portalRight, left) < 0.0f) {
                    dtVcopy(portalLeft, left);
                    leftRef = i + 1 < pathSize ? path[i + 1] : 0;
                    leftType = toType;
                    leftIndex = i;
                } else {
                    dtVcopy(apex, portalRight);
                    const int apexIndex = rightIndex;
                    stat =
                        appendPoint(apex, cornerFlags(rightRef, rightType), rightRef, straightPath,
                                    straightPathFlags, straightPathRefs, straightPathCount, maxStraightPath);
                    if (stat != DT_IN_PROGRESS) return stat;
                    dtVcopy(portalLeft, apex);
                    dtVcopy(portalRight, apex);
                    leftIndex = rightIndex = apexIndex;
                    i = apexIndex;
                    continue;
                }
            }
        }
    }
    // The result is not needed, as the status below comes from the count. A buffer filled exactly
    // still reports DT_BUFFER_TOO_SMALL: start and end in a buffer of two do so.
    appendPoint(closestEndPos, DT_STRAIGHTPATH_END, 0, straightPath, straightPathFlags, straightPathRefs,
                straightPathCount, maxStraightPath);
    return DT_SUCCESS | (*straightPathCount >= maxStraightPath ? DT_BUFFER_TOO_SMALL : 0);
}

} // namespace throng
