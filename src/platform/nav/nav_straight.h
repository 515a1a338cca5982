// Straight path through a corridor for the leaders' remaining distance: the funnel walk of
// dtNavMeshQuery::findStraightPath (no crossings asked for), with the portals between polygons
// and the clamped path ends kept from call to call, as a leader asks over nearly the same
// corridor every step. Points, flags, refs, count and status are Detour's to the bit; corridors
// it does not cover (off-mesh links, tile borders, bad polygons) go to Detour itself.
#pragma once

#include <DetourNavMeshQuery.h>

#include <array>
#include <cstdint>

namespace throng {

class NavStraightPath {
public:
    // Forgets what was kept (a new or dropped mesh).
    void clear();
    dtStatus find(const dtNavMeshQuery& q, const float* startPos, const float* endPos, const dtPolyRef* path,
                  int pathSize, float* straightPath, unsigned char* straightPathFlags,
                  dtPolyRef* straightPathRefs, int* straightPathCount, int maxStraightPath);

private:
    struct Portal {
        dtPolyRef from = 0, to = 0;
        float left[3], right[3];
        unsigned char toType;
    };
    struct End {
        dtPolyRef ref = 0;
        float pos[3], closest[3];
    };
    // The portal from `from` to its neighbour `to`, or null where Detour's own walk must answer.
    const Portal* portal(const dtNavMesh& mesh, dtPolyRef from, dtPolyRef to);
    const Portal* fetch(const dtNavMesh& mesh, dtPolyRef from, dtPolyRef to, Portal& slot); // a miss
    bool closestEnd(const dtNavMeshQuery& q, dtPolyRef ref, const float* pos, float* closest);

    static constexpr std::size_t kPortals = 1024; // direct mapped, by the polygon pair
    static constexpr std::size_t kEnds = 8;
    std::array<Portal, kPortals> portals_{};
    std::array<End, kEnds> ends_{};
    std::size_t nextEnd_ = 0;
    const dtNavMesh* mesh_ = nullptr;
};

} // namespace throng
