#pragma once
// The physics world's state, shared by its source files only.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/physics/collider_proxy.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/trigger_grid.h"

namespace throng {

class Scene;
class Rigidbody;
class WorkerPool;

enum class ContactEvent : std::uint8_t { Enter, Stay, Exit, Dropped };

// A pair in contact, (a, b) in creation order, as places among the step's proxies. `told` has
// bit 1 once a's side was told of the enter and bit 2 for b's side: an exit goes only to a
// side that heard the enter.
struct TrackedPair {
    std::uint32_t a, b;
    std::uint8_t told;
    bool alive;
};

// Leaves new entries as they come (no zeros): the tracked pairs of a step are made afresh
// each step, every one written by the merge.
template <class T>
struct UnfilledAllocator : std::allocator<T> {
    using std::allocator<T>::allocator;
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using TrackedPairs = std::vector<TrackedPair, UnfilledAllocator<TrackedPair>>;

struct QueuedEvent {
    ContactEvent type;
    std::uint8_t told;  // exits: which sides heard the enter
    bool quiet;         // stays: neither side's components handle them (as of the proxies)
    std::uint32_t pair; // enter/stay: index in pairs
    // The step's own events: the place among them and the quiet stays, in delivery order (an
    // enter or stay 2 * pair + 1, an exit 2 * the pairs kept before it).
    std::uint32_t place;
    Collider* a; // nulled when the collider is freed before its turn
    Collider* b;
    // The sides' places among this step's proxies, whose lines are read ahead of delivery
    // (kNone: a collider not part of this step, read ahead link by link).
    std::uint32_t aheadA, aheadB;
};

// Where delivery to a collider will read, noted while its proxy is made (off the main thread):
// its object, the object's component list and the first component that may handle an enter.
// Only ever handed to prefetches, so a note gone stale costs time, never a wrong result.
struct AheadLines {
    const void* object;
    const void* list;
    const void* handler;
};

struct PhysicsWorld::Impl {
    Scene* scene = nullptr;
    std::uint32_t layerMasks[32];
    bool hasBounds = false;
    Vec3 boundsMin{0.0f}, boundsMax{0.0f};

    std::vector<Collider*> colliders; // in play, ascending order_
    std::vector<Collider*> boxes;     // the box colliders among them, ascending order_
    std::vector<Rigidbody*> bodies;   // in play, ascending object id

    TriggerGrid grid;
    // This step's proxies, and per proxy its collider, creation order and whether its object's
    // components ignore stays (kGap, while the proxies are made: the collider makes none).
    std::vector<ColliderProxy> proxies;
    std::vector<Collider*> stepColliders;
    std::vector<std::uint64_t> stepOrders;
    std::vector<std::uint8_t> quietStay;
    // Per proxy, where delivery to it will read: made with the proxies in a scene too large for
    // the caches (empty otherwise), kept for the step's own delivery only.
    std::vector<AheadLines> stepAhead;
    static constexpr std::uint8_t kGap = 2;
    // The step before's proxies: each one's place in this step (kept in order, so pairs stay
    // sorted), or none when its collider is not part of this step, and then its collider and
    // creation order for the exits.
    std::vector<std::uint32_t> placeNow;
    std::vector<Collider*> lastColliders;
    std::vector<std::uint64_t> lastOrders;
    // While the proxies are made: each collider's place in the step before, and the blocks of
    // a shared build (their first colliders, and how many proxies each made).
    std::vector<std::uint32_t> earlier;
    std::vector<std::size_t> blockStart, blockMade;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> found;
    TrackedPairs pairs, nextPairs; // sorted by creation order, (a, b)
    // The parts of a shared merge: where each one's events lie (which thread's list, from and
    // to) and whether it left quiet stays out; per thread, the events of the parts it merged,
    // in the order it took them.
    struct PartSpan {
        std::uint32_t thread;
        std::size_t begin, end;
    };
    std::vector<PartSpan> partSpans;
    std::vector<std::vector<QueuedEvent>> partEvents;
    std::vector<std::uint8_t> partQuiet;
    // Per proxy of the last step: its pairs, listed when a collider first leaves play after it.
    std::vector<std::uint32_t> pairStart, pairsOf;
    bool pairsIndexed = false;

    // The delivery queue. The step's quiet stays (neither side handles stays, as of the proxies)
    // stay out of it: they matter only once a component has been added during delivery, and
    // then the ones whose turn has not come yet are put in their places.
    std::vector<QueuedEvent> events, spliced;
    std::uint64_t additionsAtProxies = 0; // the scene's component additions when proxies were built
    std::size_t cursor = 0;
    std::size_t eventsUsed = 0; // the most events the queue held since the end of the last step
    std::size_t stepEvents = 0; // the first events of the queue: the step's own, with places
    bool quietLeft = false;     // quiet stays of this step are still out of the queue
    bool draining = false;

    bool makeProxy(Collider& c, ColliderProxy& p) const;
    std::size_t makeProxies(std::size_t first, std::size_t last);
    void buildProxies(WorkerPool* pool);
    int compareTracked(const TrackedPair& old, std::uint32_t fa, std::uint32_t fb) const;
    bool mergeRange(std::size_t p, std::size_t pEnd, std::size_t f, std::size_t fEnd,
                    std::vector<QueuedEvent>& out);
    void mergePairs(WorkerPool* pool);
    void indexPairs();
    void endPairsOf(Collider& c, bool deliver);
    void drain();
    void spliceQuietStays();
    void fetchAhead(std::size_t eventIndex);
    void deliver(std::size_t eventIndex);
    bool tell(std::size_t eventIndex, bool sideA, ContactEvent type);
    // Gives back the room the step's buffers hold past what the step needed.
    void giveBackSpare();
};

} // namespace throng
