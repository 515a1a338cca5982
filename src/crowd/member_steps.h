#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "crowd/crowd_roster.h"
#include "platform/core/ref.h"
#include "platform/render_model/texture.h"

namespace throng {

class GameObject;
class Scene;

// Runs steps(begin, end) over the members [0, n) of one leader's crowd step: shared among the
// scene's workers for a large crowd, all on this thread otherwise. The steps may write only
// what belongs to the members of their range (their objects and components); whatever two
// members could share, a tag or an event, the caller does afterwards on this thread, so the
// outcome is the same on any number of threads.
void stepMembers(const Scene& scene, std::size_t n,
                 const std::function<void(std::size_t, std::size_t)>& steps);

// Gives every member marked in `retexture` the team texture on its look. Two looks may share one
// material, so this follows the walk, on the calling thread, in the crowd's order.
void giveTexture(const std::vector<CrowdRoster::Member>& members, const std::vector<std::uint8_t>& retexture,
                 const TextureRef& texture);

// A crowd smaller than this stays in the caches from one frame to the next: asking the memory for
// its members ahead would cost more than it saves.
inline constexpr std::size_t kReadAheadFrom = 512;

// A leader's walk over its crowd: step(i, member) for every member, with what the walk reads of
// the members and their slots asked for ahead (for a crowd of kReadAheadFrom or more), shared out
// as stepMembers does. A step returns true when the member's look must be given `texture`, which
// happens after the walk.
template <class Step>
void walkCrowd(const Scene& scene, const CrowdRoster& roster, const std::vector<CrowdRoster::Member>& members,
               const std::vector<Ref<GameObject>>& slots, const TextureRef& texture,
               std::vector<std::uint8_t>& retexture, Step&& step) {
    retexture.assign(members.size(), 0);
    const bool readAhead = members.size() >= kReadAheadFrom;
    // The lists' ends, read once: the steps' writes could be to them for all the compiler knows.
    const CrowdRoster::Member* const member = members.data();
    std::uint8_t* const marks = retexture.data();
    const Ref<GameObject>* const slot = slots.data();
    const std::size_t slotCount = slots.size();
    stepMembers(scene, members.size(), [&](std::size_t begin, std::size_t end) {
        constexpr std::size_t kAhead = 8;
        for (std::size_t i = begin; i < end; ++i) {
            if (readAhead) {
                roster.readAhead(i);
                if (i + kAhead < slotCount) slot[i + kAhead].prefetch();
            }
            marks[i] = step(i, member[i]) ? 1 : 0;
        }
    });
    giveTexture(members, retexture, texture);
}

} // namespace throng
