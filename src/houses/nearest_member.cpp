#include "houses/nearest_member.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "crowd/follower.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"

namespace throng {

namespace {
constexpr int kLeafSize = 8; // two columns of four
constexpr float kFar = std::numeric_limits<float>::infinity();

// Four floats as one wide register (the compiler's vector types: SSE on x86, NEON on ARM).
using Lanes = float __attribute__((vector_size(16)));
using LaneMask = int __attribute__((vector_size(16)));
Lanes load(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
Lanes splat(float f) {
    return Lanes{f, f, f, f};
}
Lanes max(Lanes a, Lanes b) {
    return a > b ? a : b;
}
// Bit k set where lane k is true (one instruction on x86).
int mask(LaneMask m) {
#if defined(__SSE__)
    return __builtin_ia32_movmskps(reinterpret_cast<Lanes>(m));
#else
    LaneMask bits = m & LaneMask{1, 2, 4, 8};
    bits |= __builtin_shufflevector(bits, bits, 2, 3, 0, 1);
    bits |= __builtin_shufflevector(bits, bits, 1, 0, 3, 2);
    return bits[0];
#endif
}

// Spreads the low 16 bits of v over the even bits.
std::uint32_t spread(std::uint32_t v) {
    v &= 0xFFFF;
    v = (v | (v << 8)) & 0x00FF00FF;
    v = (v | (v << 4)) & 0x0F0F0F0F;
    v = (v | (v << 2)) & 0x33333333;
    v = (v | (v << 1)) & 0x55555555;
    return v;
}
} // namespace

void NearestMemberGrid::build(const std::vector<GameObject*>& crowd) {
    entries_.clear();
    nodes_.clear();
    children_.clear();
    laneOf_.assign(crowd.size(), -1);
    float minX = kFar, maxX = -kFar, minZ = kFar, maxZ = -kFar;
    for (std::size_t i = 0; i < crowd.size(); ++i) {
        const Follower* follower = crowd[i]->getComponent<Follower>();
        if (!follower || follower->involnerable) continue;
        const Vec3 p = crowd[i]->transform().position();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue; // never the nearest
        entries_.push_back({p.x, p.y, p.z, static_cast<int>(i)});
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
    if (entries_.empty()) return;
    // The members along a Z-order curve over their box (a radix sort of the curve's keys, so
    // no comparison sort per step): neighbours on the ground are mostly neighbours in the list,
    // and a run of the list that shares a key prefix is one square of the curve.
    const std::size_t n = entries_.size();
    // Twelve bits a side: squares of a few centimetres on a crowd's box, and three sort passes.
    constexpr float kSide = 4095.0f;
    const float sx = maxX > minX ? kSide / (maxX - minX) : 0.0f;
    const float sz = maxZ > minZ ? kSide / (maxZ - minZ) : 0.0f;
    keys_.resize(n);
    for (std::size_t e = 0; e < n; ++e) {
        const auto qx = static_cast<std::uint32_t>(std::clamp((entries_[e].x - minX) * sx, 0.0f, kSide));
        const auto qz = static_cast<std::uint32_t>(std::clamp((entries_[e].z - minZ) * sz, 0.0f, kSide));
        keys_[e] = (static_cast<std::uint64_t>(spread(qx) | (spread(qz) << 1)) << 32) | e;
    }
    // The three digits' counts in one pass, then a pass a digit.
    std::uint32_t count[3][257] = {};
    for (const std::uint64_t k : keys_)
        ++count[0][((k >> 32) & 0xFF) + 1], ++count[1][((k >> 40) & 0xFF) + 1],
            ++count[2][((k >> 48) & 0xFF) + 1];
    sortedKeys_.resize(n);
    for (int digit = 0; digit < 3; ++digit) {
        std::uint32_t* at = count[digit];
        for (int d = 0; d < 256; ++d) at[d + 1] += at[d];
        const int shift = 32 + 8 * digit;
        for (const std::uint64_t k : keys_) sortedKeys_[at[(k >> shift) & 0xFF]++] = k;
        keys_.swap(sortedKeys_);
    }
    // Room for every leaf's columns (a leaf holds at least one member and leaves at most
    // three lanes empty) and three more, as the last leaf writes a whole column past its
    // members. Grown, never shrunk.
    const std::size_t lanes = kLanes * n + kLanes;
    if (xs_.size() < lanes) xs_.resize(lanes), ys_.resize(lanes), zs_.resize(lanes), indexOf_.resize(lanes);
    lanes_ = 0;
    nodes_.reserve(n / kLeafSize + 2), children_.reserve(kLanes * (n / kLeafSize + 2));
    nodes_.emplace_back();
    children_.resize(kLanes);
    Box box;
    fill(0, 0, static_cast<int>(n), box);
}

// Where [begin, end) (more than a leaf) is halved: where the curve's keys first differ (the two
// halves are two squares of the curve); members on one square of the finest size by count.
int NearestMemberGrid::cut(int begin, int end) const {
    auto curve = [&](int e) { return static_cast<std::uint32_t>(keys_[static_cast<std::size_t>(e)] >> 32); };
    const std::uint32_t lo = curve(begin), hi = curve(end - 1);
    if (lo == hi) return begin + (end - begin) / 2;
    const std::uint32_t bit = 1u << (31 - std::countl_zero(lo ^ hi));
    int a = begin, b = end - 1; // the first member with the bit set lies in (a, b]
    while (b - a > 1) {
        const int m = a + (b - a) / 2;
        const bool set = (curve(m) & bit) != 0; // either way, no branch to guess
        b = set ? m : b;
        a = set ? a : m;
    }
    return b;
}

// Node `slot` over [begin, end): the range halved, and each half bigger than a leaf halved
// again, gives its two to four children, in curve order.
void NearestMemberGrid::fill(int slot, int begin, int end, Box& box) {
    int bounds[kLanes + 1] = {begin, end};
    int parts = 1;
    if (end - begin > kLeafSize) {
        const int mid = cut(begin, end);
        parts = 0;
        if (mid - begin > kLeafSize) bounds[++parts] = cut(begin, mid);
        bounds[++parts] = mid;
        if (end - mid > kLeafSize) bounds[++parts] = cut(mid, end);
        bounds[++parts] = end;
    }
    Box boxes[kLanes];
    int codes[kLanes];
    for (int p = 0; p < parts; ++p) {
        const int b = bounds[p], e = bounds[p + 1];
        if (e - b <= kLeafSize) {
            codes[p] = leaf(b, e, boxes[p]);
            continue;
        }
        codes[p] = static_cast<int>(nodes_.size());
        nodes_.emplace_back();
        children_.resize(children_.size() + kLanes);
        fill(codes[p], b, e, boxes[p]);
    }
    Node& node = nodes_[static_cast<std::size_t>(slot)];
    box = boxes[0];
    for (int k = 0; k < kLanes; ++k) {
        const bool used = k < parts;
        const Box& c = boxes[used ? k : 0];
        node.minX[k] = used ? c.minX : kFar, node.maxX[k] = used ? c.maxX : kFar;
        node.minZ[k] = used ? c.minZ : kFar, node.maxZ[k] = used ? c.maxZ : kFar;
        children_[static_cast<std::size_t>(slot * kLanes + k)] = used ? codes[k] : codes[0];
        if (!used) continue;
        box.minX = std::min(box.minX, c.minX), box.maxX = std::max(box.maxX, c.maxX);
        box.minZ = std::min(box.minZ, c.minZ), box.maxZ = std::max(box.maxZ, c.maxZ);
    }
}

// The members of [begin, end) into the next free columns; returns the leaf's child code.
int NearestMemberGrid::leaf(int begin, int end, Box& box) {
    const int lane = lanes_;
    float *x = &xs_[static_cast<std::size_t>(lane)], *y = &ys_[static_cast<std::size_t>(lane)],
          *z = &zs_[static_cast<std::size_t>(lane)];
    int* index = &indexOf_[static_cast<std::size_t>(lane)];
    const Entry& f = entries_[static_cast<std::uint32_t>(keys_[static_cast<std::size_t>(begin)])];
    box = {f.x, f.x, f.z, f.z};
    int k = 0;
    for (; k < end - begin; ++k) {
        const Entry& m = entries_[static_cast<std::uint32_t>(keys_[static_cast<std::size_t>(begin + k)])];
        box.minX = std::min(box.minX, m.x), box.maxX = std::max(box.maxX, m.x);
        box.minZ = std::min(box.minZ, m.z), box.maxZ = std::max(box.maxZ, m.z);
        laneOf_[static_cast<std::size_t>(m.index)] = lane + k;
        x[k] = m.x, y[k] = m.y, z[k] = m.z, index[k] = m.index;
    }
    // The rest of the last column at infinity, written whole (the arrays keep room for it).
    for (int pad = 0; pad < kLanes - 1; ++pad)
        x[k + pad] = y[k + pad] = z[k + pad] = kFar, index[k + pad] = -1;
    const int columns = (k + kLanes - 1) / kLanes;
    lanes_ += columns * kLanes;
    return ~(lane | (columns - 1));
}

int NearestMemberGrid::nearest(const Vec3& here, int guess) const {
    // A position the scan could not measure from finds no one either.
    if (entries_.empty() || !std::isfinite(here.x) || !std::isfinite(here.y) || !std::isfinite(here.z))
        return -1;
    const Lanes hx = splat(here.x), hy = splat(here.y), hz = splat(here.z);
    int best = -1;
    float bestDistance = kFar;
    // Members and boxes are compared by squared distance against this bound, so no root is
    // taken but for the few within it. A member's squared distance, rounded as the scan rounds
    // it, is never less than its box's (rounding keeps order), so a box beyond the bound holds
    // no one within it. The bound is passed over only when surely farther than the best so far:
    // a member as near (a tie it might win by its index) is never missed; the spare covers the
    // rounding of the root. Before any best, the greatest float: a member whose square
    // overflows is never the nearest, and the empty lanes (at infinity) are never within.
    constexpr float kLargest = std::numeric_limits<float>::max();
    float boundSquared = kLargest;
    auto consider = [&](int lane, float squared) {
        const float dist = std::sqrt(squared);
        const int index = indexOf_[static_cast<std::size_t>(lane)];
        if (dist < bestDistance || (dist == bestDistance && index < best)) {
            best = index;
            bestDistance = dist;
            const float bound = dist + 1e-3f + dist * 1e-5f;
            boundSquared = std::min(bound * bound * (1.0f + 1e-5f), kLargest);
        }
    };
    // One column: its four squared distances at once, then those within the bound, nearest
    // first (so the bound tightens at once and the rest mostly fall beyond it).
    auto column = [&](int lane) {
        const auto at = static_cast<std::size_t>(lane);
        // The same arithmetic as measuring the member's position from the house.
        const Lanes dx = load(&xs_[at]) - hx, dy = load(&ys_[at]) - hy, dz = load(&zs_[at]) - hz;
        const Lanes squared = dx * dx + dy * dy + dz * dz;
        int within = mask(squared <= splat(boundSquared));
        while (within != 0) {
            int k = std::countr_zero(static_cast<unsigned>(within));
            for (int rest = within & (within - 1); rest != 0; rest &= rest - 1) {
                const int j = std::countr_zero(static_cast<unsigned>(rest));
                if (squared[j] < squared[k]) k = j;
            }
            consider(lane + k, squared[k]);
            within &= ~(1 << k) & mask(squared <= splat(boundSquared));
        }
    };
    // The guess's column first, and not again when its leaf comes up.
    int guessed = -1;
    if (guess >= 0 && static_cast<std::size_t>(guess) < laneOf_.size() &&
        laneOf_[static_cast<std::size_t>(guess)] >= 0) {
        guessed = laneOf_[static_cast<std::size_t>(guess)] & ~(kLanes - 1);
        column(guessed);
    }

    // Depth first, the nearest child next and the others kept, farthest deepest. A node keeps
    // at most three; the tree is at most 55 halvings deep (24 key bits, then halving by count).
    constexpr int kStack = 3 * 64;
    int pendingCode[kStack];
    float pendingAway[kStack];
    int depth = 0;
    int code = 0; // the root
    const Lanes zero = splat(0.0f);
    for (;;) {
        if (code >= 0) {
            const Node& node = nodes_[static_cast<std::size_t>(code)];
            // The least squared distance on the ground from here to each child's box: a member
            // inside it, at any height, is at least this far.
            const Lanes dx = max(max(load(node.minX) - hx, hx - load(node.maxX)), zero);
            const Lanes dz = max(max(load(node.minZ) - hz, hz - load(node.maxZ)), zero);
            const Lanes away = dx * dx + dz * dz;
            const int* child = &children_[static_cast<std::size_t>(code) * kLanes];
            int within = mask(away <= splat(boundSquared));
            if (within != 0 && (within & (within - 1)) == 0) { // mostly a single child
                code = child[std::countr_zero(static_cast<unsigned>(within))];
                continue;
            }
            if (within != 0) {
                // The children within, nearest first.
                int near[kLanes];
                float nearAway[kLanes];
                int count = 0;
                for (; within != 0; within &= within - 1) {
                    const int k = std::countr_zero(static_cast<unsigned>(within));
                    int at = count++;
                    for (; at > 0 && nearAway[at - 1] > away[k]; --at)
                        near[at] = near[at - 1], nearAway[at] = nearAway[at - 1];
                    near[at] = child[k], nearAway[at] = away[k];
                }
                for (int j = count - 1; j > 0; --j)
                    pendingCode[depth] = near[j], pendingAway[depth++] = nearAway[j];
                code = near[0];
                continue;
            }
        } else {
            const int first = ~code & ~(kLanes - 1);
            if (first != guessed) column(first);
            if ((~code & 1) && first + kLanes != guessed) column(first + kLanes);
        }
        // The next kept child still within the bound.
        while (depth > 0 && !(pendingAway[depth - 1] <= boundSquared)) --depth;
        if (depth == 0) break;
        code = pendingCode[--depth];
    }
    return best;
}

NearestMembers& NearestMembers::of(Scene& scene) {
    if (NearestMembers* self = scene.system<NearestMembers>()) return *self;
    NearestMembers& made = scene.addSystem<NearestMembers>();
    made.scene_ = &scene;
    return made;
}

void NearestMembers::levelLoading() {
    stepKnown_ = false;
    slots_.clear();
    members_.clear();
    housesMoved_ = true;
}

void NearestMembers::newStep(const Time& t, const std::vector<GameObject*>& crowd) {
    // Within one physics step's component steps nothing moves the members or changes who is
    // protected (leaders recount their crowds, and members lose protection, in frame steps).
    if (stepKnown_ && frame_ == t.frameCount && stepTime_ == t.fixedTime && crowdData_ == crowd.data() &&
        crowdSize_ == crowd.size())
        return;
    stepKnown_ = true;
    frame_ = t.frameCount;
    stepTime_ = t.fixedTime;
    crowdData_ = crowd.data();
    crowdSize_ = crowd.size();
    built_ = false;
    walked_ = false;
    walkUsed_ = false;
}

void NearestMembers::takeMembers(const std::vector<GameObject*>& crowd) {
    scratch_.clear();
    for (std::size_t i = 0; i < crowd.size(); ++i) {
        GameObject* m = crowd[i];
        const Follower* follower = m->getComponent<Follower>();
        if (!follower || follower->involnerable) continue;
        const Vec3 p = m->transform().position();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue; // never the nearest
        scratch_.push_back({p.x, p.y, p.z, static_cast<int>(i), m, m->id()});
    }
    eligibleNow_ = !scratch_.empty();
    if (!eligibleNow_) return; // the last walk with an eligible member stays
    members_.swap(scratch_);
    ++walks_;
    destroyedAtWalk_ = scene_ ? scene_->destroyedObjects() : 0;
}

void NearestMembers::placeHouses() {
    housesMoved_ = false;
    placed_.clear();
    cellStart_.clear();
    inGrid_ = 0;
    // A little over each radius, so a member within it by the scan's rounding is surely within
    // the cells its house covers.
    auto padded = [](float reach) { return reach * (1.0f + 1e-4f) + 1e-4f; };
    float minX = kFar, maxX = -kFar, minZ = kFar, maxZ = -kFar, widest = 0.0f;
    for (Slot& s : slots_) {
        s.inGrid = std::isfinite(s.here.x) && std::isfinite(s.here.y) && std::isfinite(s.here.z) &&
                   std::isfinite(s.reach) && s.reach >= 0.0f && std::abs(s.here.x) < 1e6f &&
                   std::abs(s.here.z) < 1e6f && s.reach < 1e5f;
        if (!s.inGrid) continue;
        const float r = padded(s.reach);
        widest = std::max(widest, r);
        minX = std::min(minX, s.here.x - r), maxX = std::max(maxX, s.here.x + r);
        minZ = std::min(minZ, s.here.z - r), maxZ = std::max(maxZ, s.here.z + r);
        ++inGrid_;
    }
    if (inGrid_ == 0) return;
    // Cells a radius wide (a house then covers at most three by three), fewer if that would
    // make far more cells than houses.
    cell_ = std::max(widest, 0.25f);
    const float limit = 16.0f * static_cast<float>(inGrid_) + 64.0f;
    while (((maxX - minX) / cell_ + 1.0f) * ((maxZ - minZ) / cell_ + 1.0f) > limit) cell_ *= 1.5f;
    originX_ = minX, originZ_ = minZ;
    columns_ = static_cast<int>((maxX - minX) / cell_) + 1;
    rows_ = static_cast<int>((maxZ - minZ) / cell_) + 1;
    const float inv = 1.0f / cell_;
    auto column = [&](float x) {
        return std::clamp(static_cast<int>((x - originX_) * inv), 0, columns_ - 1);
    };
    auto row = [&](float z) { return std::clamp(static_cast<int>((z - originZ_) * inv), 0, rows_ - 1); };
    cellStart_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_) + 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            for (std::size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
            placed_.resize(static_cast<std::size_t>(cellStart_.back()));
        }
        for (std::size_t at = 0; at < slots_.size(); ++at) {
            const Slot& s = slots_[at];
            if (!s.inGrid) continue;
            const float r = padded(s.reach);
            for (int z = row(s.here.z - r); z <= row(s.here.z + r); ++z)
                for (int x = column(s.here.x - r); x <= column(s.here.x + r); ++x) {
                    const auto c = static_cast<std::size_t>(z) * static_cast<std::size_t>(columns_) +
                                   static_cast<std::size_t>(x);
                    // Counted one cell on, then placed at its cell's start (which moves on).
                    if (pass == 0)
                        ++cellStart_[c + 1];
                    else
                        placed_[static_cast<std::size_t>(cellStart_[c]++)] = {s.here.x, s.here.y, s.here.z,
                                                                              static_cast<int>(at)};
                }
        }
        if (pass == 1) // each start moved to its cell's end: shift back
            for (std::size_t c = cellStart_.size() - 1; c > 0; --c) cellStart_[c] = cellStart_[c - 1];
    }
    cellStart_[0] = 0;
}

void NearestMembers::walk() {
    best_.assign(slots_.size(), {kFar, -1});
    if (inGrid_ == 0) return;
    const float inv = 1.0f / cell_;
    const float width = static_cast<float>(columns_), height = static_cast<float>(rows_);
    for (const Walked& m : members_) {
        const float fx = (m.x - originX_) * inv, fz = (m.z - originZ_) * inv;
        if (!(fx >= 0.0f && fx < width && fz >= 0.0f && fz < height)) continue; // near no house
        const auto c = static_cast<std::size_t>(static_cast<int>(fz)) * static_cast<std::size_t>(columns_) +
                       static_cast<std::size_t>(static_cast<int>(fx));
        const int end = cellStart_[c + 1];
        for (int k = cellStart_[c]; k < end; ++k) {
            const Placed& h = placed_[static_cast<std::size_t>(k)];
            // The same arithmetic as the tree and the scan: the member's position from the house.
            const float dx = m.x - h.x, dy = m.y - h.y, dz = m.z - h.z;
            const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
            Best& b = best_[static_cast<std::size_t>(h.slot)];
            // In crowd order: only a strictly nearer member replaces the best.
            if (dist < b.distance) b = {dist, m.index};
        }
    }
}

NearestMembers::Answer NearestMembers::nearestWithin(const Time& t, const std::vector<GameObject*>& crowd,
                                                     const void* house, int& slot, const Vec3& here,
                                                     float reach, int guess) {
    newStep(t, crowd);
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const bool known = slot >= 0 && static_cast<std::size_t>(slot) < slots_.size() &&
                       slots_[static_cast<std::size_t>(slot)].house == house;
    if (!known) {
        slot = static_cast<int>(slots_.size());
        slots_.push_back({house, here, reach, false});
        housesMoved_ = true;
    } else if (Slot& s = slots_[static_cast<std::size_t>(slot)];
               !same(s.here.x, here.x) || !same(s.here.y, here.y) || !same(s.here.z, here.z) ||
               !same(s.reach, reach)) {
        s = {house, here, reach, false}; // answered by the tree until the grid is placed again
        housesMoved_ = true;
    }
    // The step's first ask chooses the way, by the houses placed; with few, the tree alone.
    if (!walked_) {
        walked_ = true;
        if (housesMoved_) placeHouses();
        walkUsed_ = inGrid_ >= kWalkFromHouses;
        if (walkUsed_) {
            takeMembers(crowd);
            if (eligibleNow_) walk();
        }
    }
    if (walkUsed_) {
        if (!eligibleNow_) return {-1, false, walks_};
        const Slot& s = slots_[static_cast<std::size_t>(slot)];
        if (s.inGrid && static_cast<std::size_t>(slot) < best_.size()) {
            const Best& b = best_[static_cast<std::size_t>(slot)];
            if (b.distance <= reach) return {b.index, false, walks_};
            return {-1, true, walks_};
        }
    }
    if (!built_) {
        grid_.build(crowd);
        built_ = true;
    }
    return {grid_.nearest(here, guess), false, walks_};
}

bool NearestMembers::lastNearest(std::uint64_t walk, const Vec3& here, GameObject*& member,
                                 float& dist) const {
    if (walk != walks_ || members_.empty()) return false;
    // The scan of that step, on the members as they stood then.
    const Walked* best = nullptr;
    float bestDistance = kFar;
    for (const Walked& m : members_) {
        const float dx = m.x - here.x, dy = m.y - here.y, dz = m.z - here.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < bestDistance) best = &m, bestDistance = d;
    }
    if (!best) return false;
    // Measured as the house measures its nearest.
    dist = distance(here, Vec3(best->x, best->y, best->z));
    member = best->object;
    if (scene_ && scene_->destroyedObjects() != destroyedAtWalk_) {
        // Objects were destroyed since: it is still the same object only if the scene still
        // holds one of its creation number at that address (objects stay in creation order).
        const auto& objects = scene_->objects();
        const auto at = std::lower_bound(objects.begin(), objects.end(), best->id,
                                         [](const auto& o, std::uint64_t id) { return o->id() < id; });
        if (at == objects.end() || at->get() != best->object || (*at)->id() != best->id) member = nullptr;
    }
    return true;
}

} // namespace throng
