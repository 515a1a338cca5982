#pragma once
#include <cstdint>

namespace throng {

// The clocks of one scene. Game time runs at timeScale; physics steps are fixed.
struct Time {
    double time = 0.0;      // game seconds since the scene was first built
    float deltaTime = 0.0f; // duration of this frame in game seconds
    float unscaledDeltaTime = 0.0f;
    float fixedDeltaTime = 0.02f; // duration of one physics step
    // The most game time one frame may advance: a stall slows the game down rather than
    // running a pile of physics steps in a single frame.
    float maximumDeltaTime = 1.0f / 3.0f;
    float timeScale = 1.0f;
    double fixedTime = 0.0;       // game time of the physics step being run
    std::uint64_t frameCount = 0; // frames ticked so far
};

} // namespace throng
