/*
 * Stores animation parameters by name and by place. The first float made takes place 0 inside the
 * object; later floats and the triggers go into a block allocated on demand. Reads and resets
 * never create anything, so asking for an unknown name costs no memory.
 */
#include "platform/anim/animator.h"

#include <algorithm>

namespace throng {

Animator::Animator() = default;
Animator::~Animator() = default;

Animator::More& Animator::more() {
    if (!more_) more_ = std::make_unique<More>();
    return *more_;
}

// The pointer may lead into the list of further floats, so it holds only until another float is
// added.
float* Animator::find(std::string_view name) {
    if (hasFirst_ && firstName_ == name) return &firstValue_;
    if (more_)
        for (auto& [key, v] : more_->floats)
            if (key == name) return &v;
    return nullptr;
}

int Animator::floatIndex(std::string_view name) {
    if (hasFirst_ && firstName_ == name) return 0;
    if (!hasFirst_) {
        firstName_.assign(name);
        firstValue_ = 0.0f;
        hasFirst_ = true;
        return 0;
    }
    More& m = more();
    // List entry i is place i + 1, because place 0 is the inline float. After an append the list's
    // size is therefore the new entry's place: the first addition gives 1.
    for (std::size_t i = 0; i < m.floats.size(); ++i)
        if (m.floats[i].first == name) return static_cast<int>(i + 1);
    m.floats.emplace_back(std::string(name), 0.0f);
    return static_cast<int>(m.floats.size());
}

void Animator::setFloat(std::string_view name, float value) {
    if (float* v = find(name)) {
        *v = value;
        return;
    }
    setFloat(floatIndex(name), value);
}

float Animator::getFloat(std::string_view name) const {
    if (hasFirst_ && firstName_ == name) return firstValue_;
    if (more_)
        for (const auto& [key, v] : more_->floats)
            if (key == name) return v;
    return 0.0f;
}

void Animator::setTrigger(std::string_view name) {
    // Setting a trigger twice keeps one entry.
    if (!isTriggerSet(name)) more().triggers.emplace_back(name);
}

bool Animator::isTriggerSet(std::string_view name) const {
    return more_ && std::find(more_->triggers.begin(), more_->triggers.end(), name) != more_->triggers.end();
}

void Animator::resetTrigger(std::string_view name) {
    if (more_) std::erase(more_->triggers, name);
}

} // namespace throng
