#pragma once
#include <cstdint>

namespace throng {

// The clocks of one scene. Game time runs at timeScale; physics steps are fixed.
struct Time {
    double time = 0.0;      // game seconds since the scene was first built
    float deltaTime = 0.0f; // duration of this frame in game seconds
    float unscaledDeltaTime = 0.0f;
    float fixedDeltaTime = 0.02f; // duration of one physics step
    float timeScale = 1.0f;
    double fixedTime = 0.0;       // game time of the physics step being run
    std::uint64_t frameCount = 0; // frames ticked so far
};

} // namespace throng
