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

// The houses' searches of the player's crowd, once per physics step. Two ways to one answer:
// with few houses, the tree above, asked by every house; from kWalkFromHouses houses on, the
// search turned around: the houses stand still, so they lie in a grid of cells (each house in
// every cell its radius touches, placed again only when a house moves or its radius changes),
// and one walk of the eligible members in crowd order looks each up in its one cell, keeping per
// house the nearest (ties to the earlier member, as the walk goes in order). That walk answers
// only for members within a house's radius; a house with none within learns only that the
// nearest lies beyond, which is all its capture asks. Who exactly that was is wanted only when
// a later step finds no eligible member at all (the house then measures the one it found last),
// so the members as walked are kept until a step with an eligible member replaces them, and such
// a house asks lastNearest() for its answer of that step.
class NearestMembers : public SceneSystem {
public:
    // The scene's own, made on first use; it lasts as long as the scene, so a house may keep it.
    static NearestMembers& of(Scene& scene);
    struct Answer {
        int index = -1;         // into the crowd: the nearest eligible member; -1 if none is known
        bool beyond = false;    // -1 as eligible members exist, but none within `reach`
        std::uint64_t walk = 0; // which walk of the crowd answered (for lastNearest())
    };
    // The nearest eligible member of `crowd` for the house `house` at `here`, exact whenever it
    // lies within `reach`; otherwise either exact or `beyond`. `slot` is the house's own (-1 at
    // first), kept by the house from call to call. `guess` as for the tree.
    Answer nearestWithin(const Time& time, const std::vector<GameObject*>& crowd, const void* house,
                         int& slot, const Vec3& here, float reach, int guess);
    // The answer a scan would have given a house at `here` in the walk `walk` (the one of a
    // `beyond`), as long as no later step had an eligible member: the member if it still
    // exists (null if destroyed since) and its distance then. False if that walk is gone.
    bool lastNearest(std::uint64_t walk, const Vec3& here, GameObject*& member, float& distance) const;

    void levelLoading() override;
    // The next ask starts a new step, as a new physics step's time would (the houses stay placed).
    void forgetStep() { stepKnown_ = false; }
    // Houses at or above this count use the walk (it is the cheaper from a handful of houses on:
    // one pass over the crowd, where the tree costs a sort of it and a query a house).
    static constexpr std::size_t kWalkFromHouses = 4;

private:
    struct Walked {
        float x, y, z;
        int index; // in the crowd
        GameObject* object;
        std::uint64_t id;
    };
    struct Slot {
        const void* house;
        Vec3 here;
        float reach;
        bool inGrid; // placed in the grid of houses as it stands
    };
    struct Placed {
        float x, y, z;
        int slot;
    };
    struct Best {
        float distance;
        int index;
    };
    void newStep(const Time& time, const std::vector<GameObject*>& crowd);
    void takeMembers(const std::vector<GameObject*>& crowd);
    void placeHouses();
    void walk();

    Scene* scene_ = nullptr;
    NearestMemberGrid grid_;
    bool built_ = false; // the tree, for this step
    bool stepKnown_ = false;
    bool walked_ = false;   // this step's walk of the crowd has been decided (and done if chosen)
    bool walkUsed_ = false; // ... and it was done
    std::uint64_t frame_ = 0;
    double stepTime_ = 0.0;
    const GameObject* const* crowdData_ = nullptr;
    std::size_t crowdSize_ = 0;

    std::vector<Walked> members_, scratch_; // the last walk with an eligible member; this step's
    bool eligibleNow_ = false;
    std::uint64_t walks_ = 0;           // walks with an eligible member so far
    std::uint64_t destroyedAtWalk_ = 0; // the scene's destroyed count at that walk
    std::vector<Slot> slots_;
    bool housesMoved_ = true;
    // The grid of houses: cells of `cell_` from (originX_, originZ_), `columns_` by `rows_`.
    float cell_ = 1.0f, originX_ = 0.0f, originZ_ = 0.0f;
    int columns_ = 0, rows_ = 0;
    std::vector<int> cellStart_; // per cell, its first entry in placed_; one more at the end
    std::vector<Placed> placed_;
    std::size_t inGrid_ = 0;
    std::vector<Best> best_; // per slot, this step's walk
};

} // namespace throng
