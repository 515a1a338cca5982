#pragma once

namespace throng {

// A scene-wide engine service stepped by the frame loop (physics, navigation).
// Systems run in ascending `order()` after the components' physics steps.
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    virtual int order() const { return 0; }
    virtual void physicsStep(float /*dt*/) {}
    // Called after the frame's per-frame steps, before the timed sequences.
    virtual void frameStep(float /*dt*/) {}
};

} // namespace throng
