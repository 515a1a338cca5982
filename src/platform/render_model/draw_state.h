#pragma once
// What the window remembers about one drawn thing from one frame to the next: the model it
// resolved to, and the walk and colour of a figure. The game never reads or writes it.
#include <cstdint>

#include "platform/core/math.h"

namespace throng {

// The small fields go last, so that a crowd's thousands of them carry no padding.
struct DrawState {
    static constexpr std::int8_t kUnresolved = -1;
    static constexpr std::int8_t kNothing = -2; // holds a colour for parts drawn below it
    std::uint64_t siblingsShown = 0;            // which siblings were shown when last asked, a bit each
    Vec3 at{0.0f};
    float yaw = 0.0f;
    float speed = 0.0f; // smoothed ground speed, units a second
    float phase = 0.0f; // stride phase, radians
    float lean = 0.0f;  // into the turn, radians
    Color color{};      // last colour drawn
    float flash = 0.0f; // 1 just after the colour changed, fading to 0
    std::int8_t model = kUnresolved;
    bool modelFollowsSiblings = false; // a house body told by which sibling is shown: asked again
                                       // when that changes
    bool leader = false;
    bool seen = false; // the walk fields hold the last frame's figure
};

} // namespace throng
