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
// A node holds its (up to four) children's boxes side by side in one cache line and a leaf's
// members lie in columns of four, so a box test or a leaf's distances are a few wide operations.
class NearestMemberGrid {
public:
    void build(const std::vector<GameObject*>& crowd);
    // Index into the crowd of the nearest eligible member, -1 when none is eligible. `guess`,
    // an index into the crowd (the answer a step ago, say), only speeds the search up: its
    // column of members bounds it from the start; the answer is the same for any guess.
    int nearest(const Vec3& here, int guess = -1) const;
    std::size_t eligibleCount() const { return entries_.size(); }

private:
    static constexpr int kLanes = 4;
    struct Entry {
        float x, y, z;
        int index; // in the crowd
    };
    // The ground boxes of a node's children, a lane each; a lane with no child is a box at
    // infinity, which no bound reaches.
    struct alignas(64) Node {
        float minX[kLanes], maxX[kLanes], minZ[kLanes], maxZ[kLanes];
    };
    struct Box {
        float minX, maxX, minZ, maxZ;
    };
    int cut(int begin, int end) const;
    void fill(int slot, int begin, int end, Box& box);
    int leaf(int begin, int end, Box& box);
    std::vector<Entry> entries_; // the eligible, in crowd order (keys_ gives the curve's)
    std::vector<std::uint64_t> keys_,
        sortedKeys_;          // per entry: its place on the curve, then its place before the sort
    std::vector<Node> nodes_; // the root first
    // Per node and lane: the child node (>= 0), or ~(first lane | columns - 1) of a leaf.
    std::vector<int> children_;
    // The members in curve order by lane, each leaf's in one or two columns of four; the lanes
    // a leaf leaves empty stand at infinity.
    std::vector<float> xs_, ys_, zs_;
    std::vector<int> indexOf_; // by lane: the member's index in the crowd
    int lanes_ = 0;            // lanes in use
    std::vector<int> laneOf_;  // by index into the crowd: its lane, -1 if not eligible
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
