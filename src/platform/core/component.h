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
// after-frame, physics and trigger steps only note that they are empty, so the frame loop and
// the trigger delivery stop calling them. Those base steps are private: a component that
// called one from its own override would drop itself from the loop, so that is a compile error
// (tests/platform/compile_fail). Overriding them, with any access, stays open.
class Component {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *owner_; }
    // Defined with GameObject (game_object.h), so that the frame's many calls are inline.
    inline Transform& transform() const;
    Scene& scene() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Creation step: once in a life, when the object is first active.
    virtual void awake() {}
    virtual void onEnable() {}
    // First-frame step: once in a life, before the component's first per-frame step.
    virtual void start() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    // The steps that have run as the base's empty ones.
    enum Step : std::uint8_t {
        kUpdateStep = 1,
        kLateUpdateStep = 2,
        kFixedUpdateStep = 4,
        kTriggerEnterStep = 8,
        kTriggerStayStep = 16,
        kTriggerExitStep = 32,
    };
    bool foundEmpty(Step step) const { return (emptySteps_ & step) != 0; }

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
    friend class GameObject;
    friend struct ComponentRelease;
    friend class Scene;
    friend class SequenceScheduler;
    friend class PhysicsWorld; // delivers the trigger steps

    // Per-frame, after-frame and physics steps, then the trigger steps.
    virtual void update() { emptySteps_ |= kUpdateStep; }
    virtual void lateUpdate() { emptySteps_ |= kLateUpdateStep; }
    virtual void fixedUpdate() { emptySteps_ |= kFixedUpdateStep; }
    virtual void onTriggerEnter(Collider& /*other*/) { emptySteps_ |= kTriggerEnterStep; }
    virtual void onTriggerStay(Collider& /*other*/) { emptySteps_ |= kTriggerStayStep; }
    virtual void onTriggerExit(Collider& /*other*/) { emptySteps_ |= kTriggerExitStep; }

    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    bool ownerActive_ = true;     // the owner's activeInHierarchy, kept here for the frame loop
    std::uint8_t emptySteps_ = 0; // Step bits
    // Its block in the scene's pool, in the pool's units (kept in what would be padding).
    std::uint16_t poolUnits_ = 0;
    std::uint32_t liveSequences_ = 0;
};

} // namespace throng
