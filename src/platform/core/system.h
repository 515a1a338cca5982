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
    // A level load begins: the old level's objects are gone and the new one is not built yet.
    // Whatever the old level set up (rules, bounds, meshes) is dropped, so every level starts
    // from its own.
    virtual void levelLoading() {}
};

} // namespace throng
