#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "crowd/follower.h"
#include "platform/anim/animator.h"
#include "platform/anim/locomotion.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/transform.h"
#include "platform/nav/nav_agent.h"
#include "platform/render_model/renderers.h"

namespace throng {

class GameObject;
class Scene;

// The components a leader's steering uses on each member of its crowd, looked up once rather
// than every frame. Kept while the team's tag list, the objects' names and their components
// stay as they were; when the list changes, members still in it keep what was looked up.
class CrowdRoster {
public:
    struct Member {
        GameObject* object = nullptr;
        std::uint64_t id = 0;
        Follower* follower = nullptr;
        NavMeshAgent* agent = nullptr;
        CharacterLocomotion* body = nullptr;
        const Animator* animator = nullptr; // the body's, only asked for ahead of use
        // Where the member's look kept its texture when the member was looked up: only asked
        // for ahead of use (the steering follows the follower's own reference).
        const Material* material = nullptr;
        bool namedAsLeader = false; // the leader itself, or an object with the leader's name
    };

    // The roster of `crowd`, the scene's list for `tag` as found this frame, in its order.
    const std::vector<Member>& refresh(const Scene& scene, std::string_view tag,
                                       const std::vector<GameObject*>& crowd, const GameObject& leader);
    // The same for a tag's entry in the scene's index (null: a tag no object has carried), as a
    // leader keeps it from frame to frame: no lookup and no compare of names.
    const std::vector<Member>& refresh(const Scene& scene, const IndexEntry* tag,
                                       const std::vector<GameObject*>& crowd, const GameObject& leader);

    // Asks the memory, from the steering loop at member i, for what it will read of the members
    // ahead: the objects and components of the member far ahead (the parts the walk reads),
    // then, for the member nearer (its follower has arrived by now), what its follower points
    // at. Never changes anything.
    // Forced inline, as is prefetchFront: calls that only prefetch are dropped otherwise.
    [[gnu::always_inline]] void readAhead(std::size_t i) const {
        constexpr std::size_t kFar = 12, kNear = 4;
        const std::size_t n = members_.size();
        if (i + kFar < n) {
            const Member& m = members_[i + kFar];
            prefetchFront(m.object, kObjectFront);
            prefetchFront(m.follower, kFollowerFront);
            prefetchFront(m.agent, kAgentFront);
            prefetchFront(m.body, sizeof(CharacterLocomotion));
            prefetchFront(m.animator, sizeof(Animator));
            prefetchFront(m.material, sizeof(Material));
        }
        if (i + kNear < n)
            if (const Follower* f = members_[i + kNear].follower) f->myColor.prefetch();
    }

private:
    // How much of each object the walk reads, from its start: an object's flags and transform,
    // a follower's fields up to its cool-down, an agent's destination, position and target.
    static constexpr std::size_t kObjectFront = 128, kFollowerFront = 128, kAgentFront = 192;
    // Asks for the cache lines of the first `bytes` of *p. A member lacking the component has
    // a null p, asked for all the same: a prefetch never faults, and the test would cost every
    // member what the rare null saves.
    template <class T>
    [[gnu::always_inline]] static void prefetchFront(const T* p, std::size_t bytes) {
        const char* at = reinterpret_cast<const char*>(p);
        for (std::size_t b = 0; b < bytes; b += 64) __builtin_prefetch(at + b);
    }

    std::vector<Member> members_, previous_;
    const IndexEntry* tag_ = nullptr;
    std::uint64_t tagVersion_ = 0;
    std::uint64_t renames_ = 0;
    std::uint64_t additions_ = 0;
    std::uint64_t destroyed_ = 0;
    const GameObject* leader_ = nullptr;
    bool made_ = false;
};

} // namespace throng

namespace throng {

// The turned offsets of a leader's formation slots (the leader's rotation applied to each slot's
// local position), kept from frame to frame: a leader seldom turns and its slots stay where they
// are under it, so most frames the rotation of every slot would come out as it did before. Kept
// by slot index, for the first kKept slots only: a crowd that large is walked from memory, where
// the turn is the lesser cost, and a kept offset for each of its members would take room that
// the members need. begin() on the calling thread before a walk, offset() from the walk, each
// index by one member only.
class SlotOffsets {
public:
    static constexpr std::size_t kKept = 512;

    struct Entry {
        Vec3 local{0.0f};  // the slot's local position it was worked out for
        Vec3 offset{0.0f}; // the rotation applied to it
        bool known = false;
    };
    // The entries of slots [0, count) under `rotation`, as far as they are kept: a rotation of
    // other bits forgets them all.
    std::span<Entry> begin(const Quat& rotation, std::size_t count) {
        if (std::memcmp(&rotation, &rotation_, sizeof(Quat)) != 0) {
            rotation_ = rotation;
            for (Entry& e : entries_) e.known = false;
        }
        const std::size_t kept = std::min(count, kKept);
        if (entries_.size() < kept) entries_.resize(kept);
        return {entries_.data(), kept};
    }

private:
    Quat rotation_{0.0f, 0.0f, 0.0f, 0.0f}; // no rotation yet
    std::vector<Entry> entries_;
};

// A rotation applied to many offsets: glm's quaternion times vector (two cross products, then
// v + (uv * w + uuv) * 2), with the three components side by side in one register's lanes. Each
// lane does its component's operations in glm's order, so the answer is glm's to the bit.
class Turn {
public:
    Turn() = default; // no rotation yet: give it one before use
#if defined(__SSE2__)
    // The fourth lanes carry w, which no first three lanes ever read.
    explicit Turn(const Quat& q) : Turn(_mm_setr_ps(q.x, q.y, q.z, q.w)) {}
#else
    explicit Turn(const Quat& q) : q_(q) {}
#endif
    // q * v.
    Vec3 operator()(const Vec3& v) const {
#if defined(__SSE2__)
        return stored(turned(v));
#else
        return q_ * v;
#endif
    }
    // origin + q * v, added in the same order as written so.
    Vec3 placed(const Vec3& origin, const Vec3& v) const {
#if defined(__SSE2__)
        return stored(_mm_add_ps(loaded(origin), turned(v)));
#else
        return origin + q_ * v;
#endif
    }

private:
#if defined(__SSE2__)
    explicit Turn(__m128 q)
        : yzx_(_mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 0, 2, 1))),
          zxy_(_mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 1, 0, 2))),
          w_(_mm_shuffle_ps(q, q, _MM_SHUFFLE(3, 3, 3, 3))) {}
    static __m128 loaded(const Vec3& v) {
        const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&v.x));
        return _mm_movelh_ps(xy, _mm_load_ss(&v.z));
    }
    static Vec3 stored(__m128 r) {
        Vec3 v;
        _mm_storel_pi(reinterpret_cast<__m64*>(&v.x), r);
        _mm_store_ss(&v.z, _mm_movehl_ps(r, r));
        return v;
    }
    __m128 turned(const Vec3& v) const {
        const __m128 x = loaded(v);
        const __m128 uv = cross(x);
        const __m128 uuv = cross(uv);
        return _mm_add_ps(x, _mm_mul_ps(_mm_add_ps(_mm_mul_ps(uv, w_), uuv), _mm_set1_ps(2.0f)));
    }
    // cross((q.x, q.y, q.z), v): lane k is q[k+1] * v[k+2] - v[k+1] * q[k+2], indices mod 3.
    __m128 cross(__m128 v) const {
        const __m128 vzxy = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 0, 2));
        const __m128 vyzx = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1));
        return _mm_sub_ps(_mm_mul_ps(yzx_, vzxy), _mm_mul_ps(vyzx, zxy_));
    }
    __m128 yzx_, zxy_, w_;
#else
    Quat q_{1.0f, 0.0f, 0.0f, 0.0f};
#endif
};

// World positions of a leader's formation slots for one steering pass: a slot under the leader
// is placed from the leader's position and rotation, read once, by the same arithmetic as
// Transform::position (its turned offset kept in `offsets`); the leader does not move while its
// members are steered.
class SlotFrame {
public:
    SlotFrame(const Transform& leader, SlotOffsets& offsets, std::size_t slots)
        : SlotFrame(leader, offsets, slots, leader.rotation()) {}
    // Slot i of the pass's slots is `slot`.
    Vec3 of(std::size_t i, const Transform& slot) const {
        if (slot.parent() != leader_) return slot.position();
        const Vec3& local = slot.localPosition();
        if (i >= kept_.size()) return turn_.placed(position_, local);
        SlotOffsets::Entry& e = kept_[i];
        if (!e.known || std::memcmp(&e.local, &local, sizeof(Vec3)) != 0) {
            e.local = local;
            e.offset = rotation_ * local;
            e.known = true;
        }
        return position_ + e.offset;
    }

private:
    SlotFrame(const Transform& leader, SlotOffsets& offsets, std::size_t slots, const Quat& rotation)
        : leader_(&leader), position_(leader.position()), rotation_(rotation),
          kept_(offsets.begin(rotation, slots)) {
        // The wide turn pays only over many slots: those past the kept ones.
        if (slots > kept_.size()) turn_ = Turn(rotation);
    }
    const Transform* leader_;
    Vec3 position_;
    Quat rotation_;
    Turn turn_;
    std::span<SlotOffsets::Entry> kept_;
};

} // namespace throng
