#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/system.h"

namespace throng {

class GameObject;
class Scene;

// The player's crowd on a grid, for the houses' question "which eligible member is nearest to
// me?": built once per physics step from the crowd as last counted, asked by every house.
// Eligible: a member with a Follower that is no longer protected. The answer is the one a scan
// of the crowd in order gives: the least distance, ties to the earlier member.
class NearestMemberGrid {
public:
    void build(const std::vector<GameObject*>& crowd);
    // Index into the crowd of the nearest eligible member, -1 when none is eligible.
    int nearest(const Vec3& here) const;
    std::size_t eligibleCount() const { return entries_.size(); }

private:
    struct Entry {
        float x, y, z;
        int index; // in the crowd
    };
    std::vector<Entry> raw_, entries_; // entries_: sorted by cell, in crowd order within one
    std::vector<int> cellOf_, start_;
    float cell_ = 1.0f, minX_ = 0.0f, minZ_ = 0.0f, maxX_ = 0.0f, maxZ_ = 0.0f;
    int nx_ = 1, nz_ = 1;
};

// One grid per scene, rebuilt the first time a house asks in a physics step.
class NearestMembers : public SceneSystem {
public:
    static const NearestMemberGrid& of(Scene& scene, const std::vector<GameObject*>& crowd);
    void levelLoading() override { built_ = false; }

private:
    NearestMemberGrid grid_;
    bool built_ = false;
    std::uint64_t frame_ = 0;
    double stepTime_ = 0.0;
    const GameObject* const* crowdData_ = nullptr;
    std::size_t crowdSize_ = 0;
};

} // namespace throng
