#include "houses/nearest_member.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "crowd/follower.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"

namespace throng {

namespace {
constexpr int kLeafSize = 8;

// The least squared distance from `here` to the box on the ground: a member inside it, at any
// height, is at least this far.
float boxDistanceSquared(float minX, float maxX, float minZ, float maxZ, const Vec3& here) {
    const float dx = std::max({minX - here.x, here.x - maxX, 0.0f});
    const float dz = std::max({minZ - here.z, here.z - maxZ, 0.0f});
    return dx * dx + dz * dz;
}
} // namespace

namespace {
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
    entryOf_.assign(crowd.size(), -1);
    for (std::size_t i = 0; i < crowd.size(); ++i) {
        const Follower* follower = crowd[i]->getComponent<Follower>();
        if (!follower || follower->involnerable) continue;
        const Vec3 p = crowd[i]->transform().position();
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue; // never the nearest
        entries_.push_back({p.x, p.y, p.z, static_cast<int>(i)});
    }
    if (entries_.empty()) return;
    Box all{entries_[0].x, entries_[0].x, entries_[0].z, entries_[0].z};
    for (const Entry& m : entries_) {
        all.minX = std::min(all.minX, m.x), all.maxX = std::max(all.maxX, m.x);
        all.minZ = std::min(all.minZ, m.z), all.maxZ = std::max(all.maxZ, m.z);
    }
    // The members along a Z-order curve over their box (a radix sort of the curve's keys, so
    // no comparison sort per step): neighbours on the ground are mostly neighbours in the list,
    // and a run of the list that shares a key prefix is one square of the curve.
    const std::size_t n = entries_.size();
    const float sx = all.maxX > all.minX ? 65535.0f / (all.maxX - all.minX) : 0.0f;
    const float sz = all.maxZ > all.minZ ? 65535.0f / (all.maxZ - all.minZ) : 0.0f;
    keys_.resize(n);
    for (std::size_t e = 0; e < n; ++e) {
        const auto qx =
            static_cast<std::uint32_t>(std::clamp((entries_[e].x - all.minX) * sx, 0.0f, 65535.0f));
        const auto qz =
            static_cast<std::uint32_t>(std::clamp((entries_[e].z - all.minZ) * sz, 0.0f, 65535.0f));
        keys_[e] = (static_cast<std::uint64_t>(spread(qx) | (spread(qz) << 1)) << 32) | e;
    }
    sortedKeys_.resize(n);
    for (int shift = 32; shift < 64; shift += 8) {
        std::uint32_t count[257] = {};
        for (const std::uint64_t k : keys_) ++count[((k >> shift) & 0xFF) + 1];
        for (int d = 0; d < 256; ++d) count[d + 1] += count[d];
        for (const std::uint64_t k : keys_) sortedKeys_[count[(k >> shift) & 0xFF]++] = k;
        keys_.swap(sortedKeys_);
    }
    sortedEntries_.resize(n);
    for (std::size_t e = 0; e < n; ++e) sortedEntries_[e] = entries_[static_cast<std::uint32_t>(keys_[e])];
    entries_.swap(sortedEntries_);
    nodes_.reserve(2 * n / kLeafSize + 2);
    nodes_.push_back({});
    split(0, 0, static_cast<int>(n));
    for (std::size_t e = 0; e < n; ++e)
        entryOf_[static_cast<std::size_t>(entries_[e].index)] = static_cast<int>(e);
}

void NearestMemberGrid::split(int slot, int begin, int end) {
    Node node{0.0f, 0.0f, 0.0f, 0.0f, begin, end, -1};
    if (end - begin <= kLeafSize) {
        const Entry& f = entries_[static_cast<std::size_t>(begin)];
        node.minX = node.maxX = f.x, node.minZ = node.maxZ = f.z;
        for (int e = begin + 1; e < end; ++e) {
            const Entry& m = entries_[static_cast<std::size_t>(e)];
            node.minX = std::min(node.minX, m.x), node.maxX = std::max(node.maxX, m.x);
            node.minZ = std::min(node.minZ, m.z), node.maxZ = std::max(node.maxZ, m.z);
        }
        nodes_[static_cast<std::size_t>(slot)] = node;
        return;
    }
    // Cut where the curve's keys first differ (the two halves are two squares of the curve);
    // members on one square of the finest size are halved by count.
    auto curve = [&](int e) { return static_cast<std::uint32_t>(keys_[static_cast<std::size_t>(e)] >> 32); };
    const std::uint32_t lo = curve(begin), hi = curve(end - 1);
    int mid = begin + (end - begin) / 2;
    if (lo != hi) {
        const std::uint32_t bit = 1u << (31 - std::countl_zero(lo ^ hi));
        int a = begin, b = end - 1; // the first member with the bit set lies in (a, b]
        while (b - a > 1) {
            const int m = a + (b - a) / 2;
            if (curve(m) & bit)
                b = m;
            else
                a = m;
        }
        mid = b;
    }
    // Both children sit next to each other, so a node names only the first.
    node.first = static_cast<int>(nodes_.size());
    nodes_.push_back({});
    nodes_.push_back({});
    split(node.first, begin, mid);
    split(node.first + 1, mid, end);
    const Node& a = nodes_[static_cast<std::size_t>(node.first)];
    const Node& b = nodes_[static_cast<std::size_t>(node.first + 1)];
    node.minX = std::min(a.minX, b.minX), node.maxX = std::max(a.maxX, b.maxX);
    node.minZ = std::min(a.minZ, b.minZ), node.maxZ = std::max(a.maxZ, b.maxZ);
    nodes_[static_cast<std::size_t>(slot)] = node;
}

int NearestMemberGrid::nearest(const Vec3& here, int guess) const {
    // A position the scan could not measure from finds no one either.
    if (entries_.empty() || !std::isfinite(here.x) || !std::isfinite(here.y) || !std::isfinite(here.z))
        return -1;
    int best = -1;
    float bestDistance = std::numeric_limits<float>::infinity();
    // Boxes are compared by squared ground distance against this bound, so no root is taken
    // per box. A box is passed over only when it is surely farther than the best so far: a
    // member there as near (a tie it might win by its index) is never missed. The spare covers
    // the rounding of the box distance against the members' own.
    float boundSquared = bestDistance;
    auto consider = [&](const Entry& m) {
        // The same arithmetic as measuring the member's position from the house.
        const Vec3 d = Vec3(m.x, m.y, m.z) - here;
        const float squared = glm::dot(d, d);
        if (squared > boundSquared) return; // surely farther than the best: no root needed
        const float dist = std::sqrt(squared);
        if (dist < bestDistance || (dist == bestDistance && m.index < best)) {
            best = m.index;
            bestDistance = dist;
            const float bound = dist + 1e-3f + dist * 1e-5f;
            boundSquared = bound * bound * (1.0f + 1e-5f);
        }
    };
    if (guess >= 0 && static_cast<std::size_t>(guess) < entryOf_.size() &&
        entryOf_[static_cast<std::size_t>(guess)] >= 0)
        consider(entries_[static_cast<std::size_t>(entryOf_[static_cast<std::size_t>(guess)])]);
    auto farther = [&](float awaySquared) { return awaySquared > boundSquared; };
    struct Pending {
        int node;
        float away;
    };
    Pending stack[64];
    int depth = 0;
    stack[depth++] = {0, 0.0f};
    while (depth > 0) {
        const Pending p = stack[--depth];
        if (farther(p.away)) continue;
        const Node& node = nodes_[static_cast<std::size_t>(p.node)];
        if (node.first < 0) {
            for (int e = node.begin; e < node.end; ++e) consider(entries_[static_cast<std::size_t>(e)]);
            continue;
        }
        const Node& a = nodes_[static_cast<std::size_t>(node.first)];
        const Node& b = nodes_[static_cast<std::size_t>(node.first + 1)];
        float awayA = boxDistanceSquared(a.minX, a.maxX, a.minZ, a.maxZ, here);
        float awayB = boxDistanceSquared(b.minX, b.maxX, b.minZ, b.maxZ, here);
        int nearer = node.first, other = node.first + 1;
        if (awayB < awayA) std::swap(nearer, other), std::swap(awayA, awayB);
        // The nearer child goes on top, so it is searched first and tightens the bound.
        if (!farther(awayB)) stack[depth++] = {other, awayB};
        if (!farther(awayA)) stack[depth++] = {nearer, awayA};
    }
    return best;
}

NearestMembers& NearestMembers::of(Scene& scene) {
    if (NearestMembers* self = scene.system<NearestMembers>()) return *self;
    return scene.addSystem<NearestMembers>();
}

const NearestMemberGrid& NearestMembers::gridFor(const Time& t, const std::vector<GameObject*>& crowd) {
    // Within one physics step's component steps nothing moves the members or changes who is
    // protected (leaders recount their crowds, and members lose protection, in frame steps).
    if (!built_ || frame_ != t.frameCount || stepTime_ != t.fixedTime || crowdData_ != crowd.data() ||
        crowdSize_ != crowd.size()) {
        grid_.build(crowd);
        built_ = true;
        frame_ = t.frameCount;
        stepTime_ = t.fixedTime;
        crowdData_ = crowd.data();
        crowdSize_ = crowd.size();
    }
    return grid_;
}

} // namespace throng
