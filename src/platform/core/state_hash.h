#pragma once
#include <cstdint>

namespace throng {

class Scene;

// A fingerprint of what a match looks like at this moment: every object's name, tag,
// activity and position (to a thousandth of a unit), plus the frame count. Two runs that
// played the same match give the same hash.
std::uint64_t stateHash(const Scene& scene);

} // namespace throng
