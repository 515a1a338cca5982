#pragma once
#include <cstdint>

#include "platform/seq/sequence.h"

namespace throng {

class GameObject;
class Transform;
class Scene;
class Collider;
class Log;
class Random;
class Store;
struct Time;
struct Context;

// Base of every behaviour attached to a scene object. The scene calls the hooks in the
// order of the frame loop; a component only overrides the ones it needs. The base per-frame,
// after-frame and physics steps only note that they are empty, so the frame loop stops calling
// them (an override never calls them).
class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    Scene& scene() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Creation step: once in a life, when the object is first active.
    virtual void awake() {}
    virtual void onEnable() {}
    // First-frame step: once in a life, before the component's first per-frame step.
    virtual void start() {}
    virtual void update() { emptyHooks_ |= kEmptyUpdate; }
    virtual void lateUpdate() { emptyHooks_ |= kEmptyLateUpdate; }
    virtual void fixedUpdate() { emptyHooks_ |= kEmptyFixedUpdate; }
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerStay(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}

    // Timed sequences run on this component and end with its object's deactivation.
    SequenceHandle startSequence(Sequence sequence);
    void stopSequence(SequenceHandle handle);
    void stopAllSequences();
    static WaitSeconds wait(float seconds) { return WaitSeconds{seconds}; }

    Context& context() const;
    const Time& time() const;
    Log& log() const;
    Random& random() const;
    Store& store() const;

private:
    enum : std::uint8_t { kEmptyUpdate = 1, kEmptyLateUpdate = 2, kEmptyFixedUpdate = 4 };
    friend class GameObject;
    friend class Scene;
    friend class SequenceScheduler;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    std::uint8_t emptyHooks_ = 0; // the frame steps found to be the base's empty ones
    std::uint32_t liveSequences_ = 0;
};

} // namespace throng
