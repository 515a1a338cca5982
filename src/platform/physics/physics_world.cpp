#include "platform/physics/physics_world.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/core/step_buffer.h"
#include "platform/core/worker_pool.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/rigidbody.h"

namespace throng {

namespace {
constexpr std::uint32_t kNone = ~0u;
constexpr float kGravity = 9.81f;

bool inPlay(const GameObject& go) {
    return go.activeInHierarchy() && !go.destroyed();
}

template <class T>
void insertSorted(std::vector<T*>& list, T* item, auto key) {
    auto it = std::lower_bound(list.begin(), list.end(), key(item), [&](T* a, auto k) { return key(a) < k; });
    list.insert(it, item);
}

template <class T>
void eraseSorted(std::vector<T*>& list, T* item, auto key) {
    auto it = std::lower_bound(list.begin(), list.end(), key(item), [&](T* a, auto k) { return key(a) < k; });
    if (it != list.end() && *it == item)
        list.erase(it);
    else
        std::erase(list, item); // keys changed under us; still never leave a stale pointer
}

auto colliderKey = [](const Collider* c) { return c->order(); };
} // namespace

// ---- set-up --------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
    levelLoading();
}
PhysicsWorld::PhysicsWorld(Scene& scene) : PhysicsWorld() {
    impl_->scene = &scene;
}
PhysicsWorld::~PhysicsWorld() {
    // Colliders and bodies outliving the world (not the case within a scene) must not call back.
    for (Collider* c : impl_->colliders) c->world_ = nullptr, c->registered_ = false;
    for (Rigidbody* b : impl_->bodies) b->world_ = nullptr;
}

PhysicsWorld& PhysicsWorld::of(Scene& scene) {
    if (auto* w = scene.system<PhysicsWorld>()) return *w;
    return scene.addSystem<PhysicsWorld>(scene);
}

void PhysicsWorld::levelLoading() {
    std::fill(std::begin(impl_->layerMasks), std::end(impl_->layerMasks), ~0u);
    impl_->hasBounds = false;
    impl_->boundsMin = impl_->boundsMax = Vec3(0.0f);
    impl_->grid.setCellSize(TriggerGrid::kDefaultCellSize);
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
    auto set = [&](int x, int y) {
        if (collide)
            impl_->layerMasks[x] |= 1u << y;
        else
            impl_->layerMasks[x] &= ~(1u << y);
    };
    set(a, b);
    set(b, a);
}

bool PhysicsWorld::layersCollide(int a, int b) const {
    if (a < 0 || a >= 32 || b < 0 || b >= 32) return true;
    return (impl_->layerMasks[a] >> b) & 1u;
}

void PhysicsWorld::setMapBounds(const Vec3& min, const Vec3& max) {
    impl_->hasBounds = true;
    impl_->boundsMin = glm::min(min, max);
    impl_->boundsMax = glm::max(min, max);
}
bool PhysicsWorld::hasMapBounds() const {
    return impl_->hasBounds;
}
Vec3 PhysicsWorld::mapMin() const {
    return impl_->boundsMin;
}
Vec3 PhysicsWorld::mapMax() const {
    return impl_->boundsMax;
}

void PhysicsWorld::setGridCellSize(float size) {
    if (size > 0.0f && std::isfinite(size)) impl_->grid.setCellSize(size);
}
float PhysicsWorld::gridCellSize() const {
    return impl_->grid.cellSize();
}

// ---- registration ---------------------------------------------------------------------------

void PhysicsWorld::addCollider(Collider& c) {
    if (c.registered_) return;
    const auto& comps = c.gameObject().components();
    std::uint64_t place = 0;
    while (place < comps.size() && comps[place].get() != &c) ++place;
    c.order_ = (c.gameObject().id() << 16) | std::min<std::uint64_t>(place, 0xFFFF);
    c.world_ = this;
    c.registered_ = true;
    c.proxy_ = kNone;
    insertSorted(impl_->colliders, &c, colliderKey);
    if (c.shape() == ColliderShape::Box) insertSorted(impl_->boxes, &c, colliderKey);
}

void PhysicsWorld::removeCollider(Collider& c) {
    if (!c.registered_ || c.world_ != this) return;
    c.registered_ = false;
    eraseSorted(impl_->colliders, &c, colliderKey);
    if (c.shape() == ColliderShape::Box) eraseSorted(impl_->boxes, &c, colliderKey);
    impl_->endPairsOf(c, true);
}

void PhysicsWorld::forget(Collider& c) {
    if (c.registered_ && c.world_ == this) {
        c.registered_ = false;
        eraseSorted(impl_->colliders, &c, colliderKey);
        if (c.shape() == ColliderShape::Box) eraseSorted(impl_->boxes, &c, colliderKey);
        impl_->endPairsOf(c, false);
    }
    // Queued events must never hand out a freed collider.
    for (QueuedEvent& e : impl_->events) {
        if (e.a == &c) e.a = nullptr;
        if (e.b == &c) e.b = nullptr;
    }
}

auto bodyKey = [](const Rigidbody* b) { return b->gameObject().id(); };

void PhysicsWorld::addBody(Rigidbody& b) {
    if (b.world_ == this) return;
    b.world_ = this;
    insertSorted(impl_->bodies, &b, bodyKey);
}
void PhysicsWorld::removeBody(Rigidbody& b) {
    if (b.world_ != this) return;
    b.world_ = nullptr;
    eraseSorted(impl_->bodies, &b, bodyKey);
}
void PhysicsWorld::forget(Rigidbody& b) {
    removeBody(b);
}

std::size_t PhysicsWorld::colliderCount() const {
    return impl_->colliders.size();
}
std::size_t PhysicsWorld::bodyCount() const {
    return impl_->bodies.size();
}

std::vector<std::pair<Collider*, Collider*>> PhysicsWorld::contacts() const {
    std::vector<std::pair<Collider*, Collider*>> out;
    for (const TrackedPair& p : impl_->pairs)
        if (p.alive) out.emplace_back(impl_->stepColliders[p.a], impl_->stepColliders[p.b]);
    return out;
}
std::size_t PhysicsWorld::contactCount() const {
    return std::count_if(impl_->pairs.begin(), impl_->pairs.end(),
                         [](const TrackedPair& p) { return p.alive; });
}

// ---- the step -------------------------------------------------------------------------------

void PhysicsWorld::physicsStep(float dt) {
    for (Rigidbody* b : impl_->bodies) {
        if (b->isKinematic) continue;
        if (b->useGravity) b->velocity.y -= kGravity * dt;
        if (b->drag > 0.0f) b->velocity *= 1.0f / (1.0f + b->drag * dt);
        Vec3 p = b->transform().position() + b->velocity * dt;
        if (b->useGravity && p.y < 0.0f) {
            p.y = 0.0f;
            if (b->velocity.y < 0.0f) b->velocity.y = 0.0f;
        }
        b->transform().setPosition(p);
    }
    WorkerPool* pool = impl_->scene ? impl_->scene->context().workers.get() : nullptr;
    impl_->buildProxies(pool);
    impl_->grid.findPairs(impl_->proxies, impl_->layerMasks, impl_->found, pool);
    impl_->mergePairs(pool);
    impl_->drain();
    impl_->giveBackSpare();
}

void PhysicsWorld::Impl::giveBackSpare() {
    const std::size_t n = proxies.size();
    throng::giveBackSpare(proxies, n);
    throng::giveBackSpare(stepColliders, n);
    throng::giveBackSpare(stepOrders, n);
    throng::giveBackSpare(quietStay, n);
    // The notes serve this step's delivery only: their room goes back rather than being held
    // between steps (one allocation a step, as for the tracked pairs). Exits outside the step
    // are read ahead link by link.
    std::vector<AheadLines>().swap(stepAhead);
    throng::giveBackSpare(earlier, n);
    throng::giveBackSpare(lastColliders, n);
    throng::giveBackSpare(lastOrders, n);
    throng::giveBackSpare(placeNow, n);
    throng::giveBackSpare(found, found.size());
    throng::giveBackSpare(pairs, pairs.size());
    throng::giveBackSpare(events, eventsUsed);
    eventsUsed = 0;
}

namespace {
// Starts loading the lines of a collider's object that the proxies read (flags, transform).
void fetch(const Collider* c) {
    const auto* go = reinterpret_cast<const char*>(&c->gameObject());
    // An object spans two or three lines, as it lies: its first, middle and last bytes.
    __builtin_prefetch(go);
    __builtin_prefetch(go + 64);
    __builtin_prefetch(go + sizeof(GameObject) - 1);
}
constexpr std::size_t kProxyBlock = 512;       // colliders per block of a shared build, about
constexpr std::size_t kParallelProxies = 2048; // fewer are made on the calling thread
constexpr std::size_t kMergeShared = 8192;     // fewer contacts are merged on the calling thread
// A shared merge's parts: about four a thread, so that the thread given the last one does not
// keep the others waiting, yet never so small that finding their first pairs costs more.
constexpr std::size_t kMergePartsPerThread = 4;
constexpr std::size_t kMergePartMin = 2048;
} // namespace

// The proxy of a collider in play: false when it touches nothing this step (its object is
// on its way out, or its position is broken).
bool PhysicsWorld::Impl::makeProxy(Collider& c, ColliderProxy& p) const {
    GameObject& go = c.gameObject();
    if (go.destroyed()) return false; // on its way out: no new contacts
    p.objectId = go.id();
    p.layer = static_cast<std::int16_t>(go.layer());
    p.trigger = c.isTrigger;
    p.ignoresStay = scene && go.ignores(Component::kTriggerStayStep);
    const Vec3 at = go.transform().position() + c.center;
    switch (c.shape()) {
    case ColliderShape::Sphere: {
        const float r = std::max(0.0f, static_cast<SphereCollider&>(c).radius);
        p.setRound(at.x, at.z, at.y, at.y, r);
        break;
    }
    case ColliderShape::Capsule: {
        const auto& cap = static_cast<CapsuleCollider&>(c);
        const float r = std::max(0.0f, cap.radius);
        const float half = std::max(0.0f, cap.height * 0.5f - r);
        p.setRound(at.x, at.z, at.y - half, at.y + half, r);
        break;
    }
    case ColliderShape::Box: {
        const Vec3 half = glm::abs(static_cast<BoxCollider&>(c).size) * 0.5f;
        p.setBox(at - half, at + half);
        break;
    }
    }
    return p.boundsFinite(); // a broken position touches nothing
}

// The colliders [first, last): each one's proxy in its own place, as if every collider made
// one; which thread makes a place never matters.
std::size_t PhysicsWorld::Impl::makeProxies(std::size_t first, std::size_t last) {
    // Each collider's fields, its object's flags and its transform lie in three places on the
    // heap: they are fetched a few colliders ahead, so the loads overlap instead of queueing.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = first; i < last && i < first + kAhead / 2; ++i) fetch(colliders[i]);
    for (std::size_t i = first; i < first + kAhead && i < last; ++i) __builtin_prefetch(colliders[i]);
    // The lists' rooms in locals: the byte-sized fields written below could be any memory to
    // the compiler, which would otherwise read each list's place again for every collider.
    Collider* const* const all = colliders.data();
    std::uint32_t* const earlierAt = earlier.data();
    Collider** const collidersAt = stepColliders.data();
    std::uint64_t* const ordersAt = stepOrders.data();
    ColliderProxy* const proxiesAt = proxies.data();
    std::uint8_t* const quietAt = quietStay.data();
    AheadLines* const aheadAt = stepAhead.empty() ? nullptr : stepAhead.data();
    std::uint32_t* const placeAt = placeNow.data();
    const std::size_t places = placeNow.size();
    std::size_t made = 0;
    for (std::size_t i = first; i < last; ++i) {
        if (i + kAhead < last) {
            __builtin_prefetch(all[i + kAhead]);
            __builtin_prefetch(reinterpret_cast<const char*>(all[i + kAhead]) + 64);
        }
        if (i + kAhead / 2 < last) fetch(all[i + kAhead / 2]);
        Collider& c = *all[i];
        const std::uint32_t was = c.proxy_;
        earlierAt[i] = was;
        collidersAt[i] = &c;
        ordersAt[i] = c.order_;
        ColliderProxy& p = proxiesAt[i];
        if (!makeProxy(c, p)) {
            if (was != kNone) c.proxy_ = kNone;
            quietAt[i] = kGap;
            continue;
        }
        ++made;
        if (aheadAt) {
            // The object's lines are loaded already; its list and handler are one more load.
            const GameObject& go = c.gameObject();
            const ComponentList& comps = go.components();
            const auto first = static_cast<std::size_t>(std::countr_zero(c.handlers_[0]));
            aheadAt[i] = {&go, comps.begin(), first < comps.size() ? comps[first].get() : nullptr};
        }
        // Written only when it moved: the line is read on the main thread in delivery, and a
        // line this thread wrote would have to come over from this core.
        if (was != i) c.proxy_ = static_cast<std::uint32_t>(i);
        if (was < places) placeAt[was] = static_cast<std::uint32_t>(i);
        quietAt[i] = p.ignoresStay;
    }
    return made;
}

void PhysicsWorld::Impl::buildProxies(WorkerPool* pool) {
    // What the merge needs of the step before: where its proxies are now, and for those that
    // are not part of this step, their colliders and order.
    lastColliders.swap(stepColliders);
    lastOrders.swap(stepOrders);
    placeNow.assign(proxies.size(), kNone);
    additionsAtProxies = scene ? scene->componentAdditions() : 0;
    const std::size_t n = colliders.size();
    fitSize(proxies, n);
    fitSize(stepColliders, n);
    fitSize(stepOrders, n);
    fitSize(quietStay, n);
    // A scene this small stays in the caches: its events are read ahead link by link.
    stepAhead.resize(n >= kParallelProxies ? n : 0);
    fitSize(earlier, n);
    std::size_t made = 0;
    if (pool && pool->size() > 1 && n >= kParallelProxies) {
        // Blocks of whole objects: asking an object whether it ignores stays remembers the
        // answer in the object, so each object's colliders (neighbours in the list) are made
        // by one thread.
        blockStart.clear();
        for (std::size_t b = 0; b < n; b += kProxyBlock) {
            std::size_t at = b;
            while (at > 0 && at < n && &colliders[at]->gameObject() == &colliders[at - 1]->gameObject()) ++at;
            if (blockStart.empty() || at > blockStart.back()) blockStart.push_back(at);
        }
        if (blockStart.back() != n) blockStart.push_back(n);
        blockMade.assign(blockStart.size() - 1, 0);
        pool->runBlocks(blockMade.size(), 1, [&](int, std::size_t begin, std::size_t end) {
            for (std::size_t b = begin; b < end; ++b)
                blockMade[b] = makeProxies(blockStart[b], blockStart[b + 1]);
        });
        for (const std::size_t m : blockMade) made += m;
    } else {
        made = makeProxies(0, n);
    }
    if (made == n) return;
    // Close the gaps of colliders that touch nothing this step, keeping the order.
    std::size_t to = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (quietStay[i] == kGap) continue;
        if (to != i) {
            proxies[to] = proxies[i];
            stepColliders[to] = stepColliders[i];
            stepOrders[to] = stepOrders[i];
            quietStay[to] = quietStay[i];
            if (!stepAhead.empty()) stepAhead[to] = stepAhead[i];
            stepColliders[to]->proxy_ = static_cast<std::uint32_t>(to);
            if (earlier[i] < placeNow.size()) placeNow[earlier[i]] = static_cast<std::uint32_t>(to);
        }
        ++to;
    }
    proxies.resize(to);
    stepColliders.resize(to);
    stepOrders.resize(to);
    quietStay.resize(to);
    if (!stepAhead.empty()) stepAhead.resize(to);
}

namespace {
// compareTracked on the lists' rooms.
inline int compareAt(const std::uint32_t* placeNow, const std::uint64_t* lastOrders,
                     const std::uint64_t* stepOrders, const TrackedPair& old, std::uint32_t fa,
                     std::uint32_t fb) {
    const std::uint32_t a = placeNow[old.a], b = placeNow[old.b];
    if (a != kNone && b != kNone) [[likely]] {
        const std::uint64_t o = std::uint64_t{a} << 32 | b, n = std::uint64_t{fa} << 32 | fb;
        return o < n ? -1 : o > n ? 1 : 0;
    }
    const std::uint64_t a0 = lastOrders[old.a], b0 = lastOrders[old.b], a1 = stepOrders[fa],
                        b1 = stepOrders[fb];
    return a0 != a1 ? (a0 < a1 ? -1 : 1) : b0 != b1 ? (b0 < b1 ? -1 : 1) : 0;
}
} // namespace

// New contacts against the tracked ones: both lists are in creation order, so one merge gives
// the enters, stays and exits already in delivery order. The tracked pairs are compared by
// their colliders' places in this step, which keep the creation order; a pair with a collider
// that is not part of this step can only end, and is placed by the creation order itself.
// Every contact of this step is tracked next, in its place among the contacts, so the merge
// splits into parts that can be made side by side, each with its own events, joined in order.
inline int PhysicsWorld::Impl::compareTracked(const TrackedPair& old, std::uint32_t fa,
                                              std::uint32_t fb) const {
    return compareAt(placeNow.data(), lastOrders.data(), stepOrders.data(), old, fa, fb);
}

// Tracked pairs [p, pEnd) against this step's contacts [f, fEnd), all of whose tracked pairs
// lie in the range. The lists' rooms are held in locals: the byte-sized fields written could
// be any memory to the compiler, which would otherwise read each list's place again.
bool PhysicsWorld::Impl::mergeRange(std::size_t p, std::size_t pEnd, std::size_t f, std::size_t fEnd,
                                    std::vector<QueuedEvent>& out) {
    const TrackedPair* const tracked = pairs.data();
    TrackedPair* const next = nextPairs.data();
    const std::pair<std::uint32_t, std::uint32_t>* const touching = found.data();
    const std::uint32_t* const place = placeNow.data();
    const std::uint64_t *const lastOrder = lastOrders.data(), *const stepOrder = stepOrders.data();
    const std::uint8_t* const quietAt = quietStay.data();
    Collider* const* const lastAt = lastColliders.data();
    Collider* const* const stepAt = stepColliders.data();
    bool quiet = false;
    for (;;) {
        while (p < pEnd && !tracked[p].alive) ++p;
        if (p >= pEnd && f >= fEnd) break;
        const int cmp = p >= pEnd   ? 1
                        : f >= fEnd ? -1
                                    : compareAt(place, lastOrder, stepOrder, tracked[p], touching[f].first,
                                                touching[f].second);
        if (cmp < 0) { // no longer touching
            const TrackedPair& old = tracked[p];
            if (old.told)
                out.push_back({ContactEvent::Exit, old.told, false, kNone, 2 * static_cast<std::uint32_t>(f),
                               lastAt[old.a], lastAt[old.b], place[old.a], place[old.b]});
            ++p;
            continue;
        }
        const auto [fa, fb] = touching[f];
        const auto at = static_cast<std::uint32_t>(f);
        if (cmp > 0) { // new contact
            out.push_back({ContactEvent::Enter, 0, false, at, 2 * at + 1, stepAt[fa], stepAt[fb], fa, fb});
            next[f] = {fa, fb, 0, true};
            ++f;
        } else {
            if (quietAt[fa] && quietAt[fb])
                quiet = true;
            else
                out.push_back({ContactEvent::Stay, 0, false, at, 2 * at + 1, stepAt[fa], stepAt[fb], fa, fb});
            next[f] = {fa, fb, tracked[p].told, true};
            ++p, ++f;
        }
    }
    return quiet;
}

void PhysicsWorld::Impl::mergePairs(WorkerPool* pool) {
    events.clear();
    cursor = 0;
    pairsIndexed = false;
    const std::size_t tracked = pairs.size(), touching = found.size();
    nextPairs.resize(touching);
    if (!pool || pool->size() < 2 || touching <= kMergeShared) {
        quietLeft = mergeRange(0, tracked, 0, touching, events);
    } else {
        // Part k takes the contacts from k * part on and the tracked pairs from the first one
        // not before its first contact. Where the parts are cut never changes the events: they
        // are joined in part order.
        const std::size_t want = kMergePartsPerThread * static_cast<std::size_t>(pool->size());
        const std::size_t part = std::max(kMergePartMin, (touching + want - 1) / want);
        const std::size_t parts = (touching + part - 1) / part;
        // Each part finds where its tracked pairs start and end on the thread that merges it:
        // a search's loads depend on each other, so the parts' searches run side by side.
        auto firstNotBefore = [&](std::size_t k) {
            if (k == 0) return std::size_t{0};
            if (k >= parts) return tracked;
            const auto [fa, fb] = found[k * part];
            std::size_t lo = 0, hi = tracked;
            while (lo < hi) {
                const std::size_t mid = lo + (hi - lo) / 2;
                if (compareTracked(pairs[mid], fa, fb) < 0)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            return lo;
        };
        // Each thread keeps its parts' events in a list of its own, so the lists' room stays
        // one per thread however finely the contacts are cut.
        partEvents.resize(static_cast<std::size_t>(pool->size()));
        for (auto& list : partEvents) list.clear();
        partSpans.resize(parts);
        partQuiet.assign(parts, 0);
        pool->runBlocks(parts, 1, [&](int thread, std::size_t begin, std::size_t end) {
            std::vector<QueuedEvent>& out = partEvents[static_cast<std::size_t>(thread)];
            for (std::size_t k = begin; k < end; ++k) {
                const std::size_t from = out.size();
                partQuiet[k] = mergeRange(firstNotBefore(k), firstNotBefore(k + 1), k * part,
                                          std::min(touching, (k + 1) * part), out);
                partSpans[k] = {static_cast<std::uint32_t>(thread), from, out.size()};
            }
        });
        quietLeft = false;
        for (std::size_t k = 0; k < parts; ++k) {
            const auto& list = partEvents[partSpans[k].thread];
            events.insert(events.end(), list.begin() + static_cast<std::ptrdiff_t>(partSpans[k].begin),
                          list.begin() + static_cast<std::ptrdiff_t>(partSpans[k].end));
            quietLeft = quietLeft || partQuiet[k];
        }
        // The pile-up of a match's first steps must not keep its room in the lists.
        for (auto& list : partEvents) throng::giveBackSpare(list, list.size());
    }
    pairs.swap(nextPairs);
    // The pairs of the step before are not read again: their room goes back rather than being
    // held between steps (one allocation a step, made to the count of contacts).
    TrackedPairs().swap(nextPairs);
    stepEvents = events.size();
}

// Which pairs each collider of this step belongs to, so that one leaving play ends its own
// pairs without a search through all of them. Made when the first collider leaves play after
// the merge: most steps have none.
void PhysicsWorld::Impl::indexPairs() {
    pairsIndexed = true;
    pairStart.assign(proxies.size() + 1, 0);
    for (const TrackedPair& p : pairs) ++pairStart[p.a + 1], ++pairStart[p.b + 1];
    for (std::size_t i = 1; i < pairStart.size(); ++i) pairStart[i] += pairStart[i - 1];
    pairsOf.resize(pairs.size() * 2);
    for (std::uint32_t k = 0; k < pairs.size(); ++k) {
        pairsOf[pairStart[pairs[k].a]++] = k;
        pairsOf[pairStart[pairs[k].b]++] = k;
    }
    for (std::size_t i = pairStart.size() - 1; i > 0; --i) pairStart[i] = pairStart[i - 1];
    pairStart[0] = 0;
}

void PhysicsWorld::Impl::endPairsOf(Collider& c, bool deliver) {
    const std::uint32_t proxy = c.proxy_;
    c.proxy_ = kNone;
    if (proxy == kNone) return;
    if (!pairsIndexed) indexPairs();
    if (proxy + 1 >= pairStart.size()) return;
    bool queued = false;
    for (std::uint32_t k = pairStart[proxy]; k < pairStart[proxy + 1]; ++k) {
        TrackedPair& p = pairs[pairsOf[k]];
        if (!p.alive) continue;
        p.alive = false;
        if (deliver && p.told) {
            events.push_back({ContactEvent::Exit, p.told, false, kNone, 0, stepColliders[p.a],
                              stepColliders[p.b], p.a, p.b});
            queued = true;
        }
    }
    // Outside the step the exits go out at once; inside, they join the step's queue.
    if (queued && !draining) drain();
}

void PhysicsWorld::Impl::drain() {
    if (draining) return;
    draining = true;
    while (cursor < events.size()) {
        fetchAhead(cursor);
        deliver(cursor++);
        if (quietLeft && scene && scene->componentAdditions() != additionsAtProxies) spliceQuietStays();
    }
    eventsUsed = std::max(eventsUsed, events.size());
    events.clear();
    cursor = 0;
    stepEvents = 0;
    quietLeft = false;
    draining = false;
}

namespace {
int slotOf(ContactEvent type) {
    return type == ContactEvent::Enter ? 0 : type == ContactEvent::Stay ? 1 : 2;
}
// A prefetch of an address read from memory: the compiler drops a prefetch whose address
// needs loads (it has no effect it can see), so the address is handed to it as used.
void fetchAt(const void* p) {
    asm volatile("" : : "r"(p));
    __builtin_prefetch(p);
}
} // namespace

// Delivering an event reads its colliders, their objects, the objects' component lists and
// the components that may handle it, mostly from far memory. For a collider of this step the
// proxies noted where those lie, so every line is asked for at once a dozen events ahead (the
// note itself a dozen before that). Other events are fetched link by link: one link of the
// chain every four events, so that the loads of several events overlap instead of queueing.
// Nothing is changed: the events are delivered as before, only sooner.
void PhysicsWorld::Impl::fetchAhead(std::size_t k) {
    constexpr std::size_t kLinesAhead = 12;
    const std::size_t n = events.size();
    const std::size_t notes = stepAhead.size();
    auto noted = [notes](const QueuedEvent& e) { return e.aheadA < notes && e.aheadB < notes; };
    auto wanted = [](const QueuedEvent& e) { return e.type != ContactEvent::Dropped && e.a && e.b; };
    if (notes != 0 && k + 2 * kLinesAhead < n) {
        const QueuedEvent& e = events[k + 2 * kLinesAhead];
        if (noted(e)) {
            __builtin_prefetch(&stepAhead[e.aheadA]);
            __builtin_prefetch(&stepAhead[e.aheadB]);
        }
    }
    if (notes != 0 && k + kLinesAhead < n) {
        const QueuedEvent& e = events[k + kLinesAhead];
        // Its pair, which the merge wrote on another thread.
        if (e.pair < pairs.size()) __builtin_prefetch(&pairs[e.pair]);
        if (wanted(e) && noted(e)) {
            for (const auto& [c, at] : {std::pair{e.a, e.aheadA}, std::pair{e.b, e.aheadB}}) {
                __builtin_prefetch(c);
                __builtin_prefetch(&c->handlers_);
                const AheadLines& note = stepAhead[at];
                const auto* go = static_cast<const char*>(note.object);
                fetchAt(go);
                fetchAt(go + 64);
                fetchAt(go + sizeof(GameObject) - 1);
                fetchAt(note.list);
                if (note.handler) { // its front: where handlers keep what they test first
                    const auto* handler = static_cast<const char*>(note.handler);
                    fetchAt(handler);
                    fetchAt(handler + 64);
                    fetchAt(handler + 127);
                }
            }
        }
    }
    auto each = [&](std::size_t at, auto&& step) {
        if (at >= n) return;
        const QueuedEvent& e = events[at];
        if (!wanted(e) || noted(e)) return;
        step(*e.a, e.type);
        step(*e.b, e.type);
    };
    each(k + 16, [](const Collider& c, ContactEvent) { __builtin_prefetch(&c); });
    each(k + 12, [](const Collider& c, ContactEvent) {
        const auto* go = reinterpret_cast<const char*>(&c.gameObject());
        fetchAt(go);
        fetchAt(go + 64);
        fetchAt(go + sizeof(GameObject) - 1);
    });
    each(k + 8, [](const Collider& c, ContactEvent) { fetchAt(c.gameObject().components().begin()); });
    each(k + 4, [](const Collider& c, ContactEvent type) {
        const std::uint32_t handlers = c.handlers_[slotOf(type)];
        const auto& comps = c.gameObject().components();
        if (handlers == 0 || comps.empty()) return;
        const auto first = static_cast<std::size_t>(std::countr_zero(handlers));
        if (first < comps.size()) fetchAt(comps[first].get());
    });
}

// A component was added by the event just delivered: the quiet stays after it are delivered
// from now on, in their places among the step's events still to come (before any exit queued
// during delivery).
void PhysicsWorld::Impl::spliceQuietStays() {
    quietLeft = false;
    if (cursor > stepEvents) return; // every quiet stay has had its turn
    const std::uint32_t after = cursor > 0 ? events[cursor - 1].place : 0;
    spliced.assign(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(cursor));
    std::size_t next = cursor;
    for (std::uint32_t q = 0; q < pairs.size(); ++q) {
        const TrackedPair& p = pairs[q];
        const std::uint32_t place = 2 * q + 1;
        if (place <= after || !p.alive || !quietStay[p.a] || !quietStay[p.b]) continue;
        while (next < stepEvents && events[next].place < place) spliced.push_back(events[next++]);
        // A stay that was not quiet is in the queue already.
        if (next < stepEvents && events[next].place == place) continue;
        spliced.push_back(
            {ContactEvent::Stay, 0, true, q, place, stepColliders[p.a], stepColliders[p.b], p.a, p.b});
    }
    spliced.insert(spliced.end(), events.begin() + static_cast<std::ptrdiff_t>(next), events.end());
    stepEvents = 0;
    events.swap(spliced);
}

void PhysicsWorld::Impl::deliver(std::size_t k) {
    const QueuedEvent e = events[k]; // the queue may grow while we deliver
    switch (e.type) {
    case ContactEvent::Dropped:
        return;
    case ContactEvent::Exit:
        if (!e.a || !e.b) return;
        if (e.told & 1) tell(k, true, ContactEvent::Exit);
        if (e.told & 2) tell(k, false, ContactEvent::Exit);
        return;
    case ContactEvent::Enter:
    case ContactEvent::Stay:
        // Nobody to tell, unless a component has been added since (it may handle stays).
        if (e.quiet && scene->componentAdditions() == additionsAtProxies) return;
        // A collider that left play before its turn has ended the pair.
        for (int side = 1; side <= 2; side <<= 1) {
            if (!pairs[e.pair].alive) return;
            if (e.type == ContactEvent::Enter) pairs[e.pair].told |= side;
            if (!tell(k, side == 1, e.type)) return;
        }
        return;
    }
}

// Hands one side's components the event with the other side's collider; false when a collider
// of the event was freed during the call. The components are asked in their order, as the
// object lists them; those the collider knows to run the empty base step are passed by without
// reading them (they would be passed by anyway).
bool PhysicsWorld::Impl::tell(std::size_t k, bool sideA, ContactEvent type) {
    Collider* self = sideA ? events[k].a : events[k].b;
    Collider* other = sideA ? events[k].b : events[k].a;
    if (!self || !other) return false;
    GameObject& go = self->gameObject();
    const int slot = slotOf(type);
    const Component::Step step = type == ContactEvent::Enter  ? Component::kTriggerEnterStep
                                 : type == ContactEvent::Stay ? Component::kTriggerStayStep
                                                              : Component::kTriggerExitStep;
    if (go.ignores(step)) return true;
    constexpr std::size_t kMasked = 32;
    for (std::size_t i = 0;; ++i) {
        if (i < kMasked) { // on to the next place that may handle the step
            const std::uint32_t left = self->handlers_[slot] & (~0u << i);
            i = left ? static_cast<std::size_t>(std::countr_zero(left)) : kMasked;
        }
        if (i >= go.components().size()) break;
        if (!inPlay(go)) break;
        Component* c = go.components()[i].get();
        if (c->enabled() && !c->foundEmpty(step)) { // the object is known to be in play
            switch (type) {
            case ContactEvent::Enter:
                c->onTriggerEnter(*other);
                break;
            case ContactEvent::Stay:
                c->onTriggerStay(*other);
                break;
            default:
                c->onTriggerExit(*other);
                break;
            }
            if (!events[k].a || !events[k].b) return false;
        }
        if (i < kMasked && c->foundEmpty(step)) self->handlers_[slot] &= ~(1u << i);
    }
    return true;
}

} // namespace throng
