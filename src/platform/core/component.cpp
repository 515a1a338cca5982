/*
 * Switches a component on and off, starts and stops its sequences, and reaches shared services by
 * going from owner to scene to context. The owner is null until GameObject::attach sets it, so a
 * component's constructor cannot use these services.
 */
#include "platform/core/component.h"

#include "platform/core/context.h"
#include "platform/core/game_object.h"
#include "platform/core/misuse.h"
#include "platform/core/scene.h"

namespace throng {

Component::~Component() = default;

Scene& Component::scene() const {
    return owner_->scene();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_->activeInHierarchy();
}

void Component::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // The scene's first-frame pass looks again for a component that may now start.
    if (enabled && !started_ && owner_) owner_->scene().startsDue_ = true;
    // awoken_ is tested first because owner_ may still be null: a component disabled before it is
    // attached just stores the flag. The hooks run only for an awoken component on an active
    // object that is not destroyed.
    if (!awoken_ || !owner_->activeInHierarchy() || owner_->destroyed()) return;
    if (enabled)
        onEnable();
    else
        onDisable();
}

SequenceHandle Component::startSequence(Sequence sequence) {
    // A sequence can only run on a component that is in play.
    if (!owner_->activeInHierarchy()) {
        // Misuse is reported and the caller gets an empty handle.
        reportMisuse("startSequence on " + owner_->name() + ", which is inactive: the sequence does not run");
        return {};
    }
    return scene().sequences().start(*this, std::move(sequence));
}

void Component::stopSequence(SequenceHandle handle) {
    scene().sequences().stop(*this, handle);
}
void Component::stopAllSequences() {
    scene().sequences().stopAll(*this);
}

Context& Component::context() const {
    return scene().context();
}
const Time& Component::time() const {
    return scene().time();
}
Log& Component::log() const {
    return context().log;
}
Random& Component::random() const {
    return context().random;
}
Store& Component::store() const {
    return context().store;
}

} // namespace throng
