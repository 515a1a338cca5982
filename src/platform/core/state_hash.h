#pragma once
#include <cstdint>

namespace throng {

class Scene;

// A fingerprint of what a match looks like at this moment: every game object's name, tag,
// activity and position (to a thousandth of a unit), plus the frame count. Objects outside the
// game (what drives the run) are left out. Two runs that played the same match give the same
// hash, whoever played it.
std::uint64_t stateHash(const Scene& scene);

} // namespace throng
