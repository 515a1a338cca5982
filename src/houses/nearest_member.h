#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/system.h"

namespace throng {

class GameObject;
class Scene;
struct Time;

// The player's crowd in a tree of boxes, for the houses' question "which eligible member is
// nearest to me?": built once per physics step from the crowd as last counted, asked by every
// house. Eligible: a member with a Follower that is no longer protected. The answer is the one a
// scan of the crowd in order gives: the least distance, ties to the earlier member. The tree
// cuts the members, laid along a Z-order curve over their box, into the squares of the curve
// down to a few a leaf, so a crowd packed into one spot costs a house a handful of leaves, not
// the whole pack; the curve's keys are radix sorted, so a step's build is linear in the crowd.
class NearestMemberGrid {
public:
    void build(const std::vector<GameObject*>& crowd);
    // Index into the crowd of the nearest eligible member, -1 when none is eligible. `guess`,
    // an index into the crowd (the answer a step ago, say), only speeds the search up: any
    // eligible member bounds it from the start; the answer is the same for any guess.
    int nearest(const Vec3& here, int guess = -1) const;
    std::size_t eligibleCount() const { return entries_.size(); }

private:
    struct Entry {
        float x, y, z;
        int index; // in the crowd
    };
    struct Node {
        float minX, maxX, minZ, maxZ; // the box of the node's members (x and z)
        int begin, end;               // its members in entries_
        int first;                    // its first child (the second follows), -1 for a leaf
    };
    struct Box {
        float minX, maxX, minZ, maxZ;
    };
    void split(int slot, int begin, int end);
    std::vector<Entry> entries_, sortedEntries_;
    std::vector<std::uint64_t> keys_,
        sortedKeys_; // per entry: its place on the curve, then its place before the sort
    std::vector<Node> nodes_;
    std::vector<int> entryOf_; // by index into the crowd: its place in entries_, -1 if not eligible
};

// One grid per scene, rebuilt the first time a house asks in a physics step.
class NearestMembers : public SceneSystem {
public:
    // The scene's own, made on first use; it lasts as long as the scene, so a house may keep it.
    static NearestMembers& of(Scene& scene);
    // The grid of `crowd` for the physics step `time` is in.
    const NearestMemberGrid& gridFor(const Time& time, const std::vector<GameObject*>& crowd);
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
