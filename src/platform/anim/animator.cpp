#include "platform/anim/animator.h"

#include <algorithm>

namespace throng {

void Animator::setFloat(std::string_view name, float value) {
    for (auto& [key, v] : floats_)
        if (key == name) {
            v = value;
            return;
        }
    floats_.emplace_back(std::string(name), value);
}

int Animator::floatIndex(std::string_view name) {
    for (std::size_t i = 0; i < floats_.size(); ++i)
        if (floats_[i].first == name) return static_cast<int>(i);
    floats_.emplace_back(std::string(name), 0.0f);
    return static_cast<int>(floats_.size() - 1);
}

float Animator::getFloat(std::string_view name) const {
    for (const auto& [key, v] : floats_)
        if (key == name) return v;
    return 0.0f;
}

void Animator::setTrigger(std::string_view name) {
    if (!isTriggerSet(name)) triggers_.emplace_back(name);
}

bool Animator::isTriggerSet(std::string_view name) const {
    return std::find(triggers_.begin(), triggers_.end(), name) != triggers_.end();
}

void Animator::resetTrigger(std::string_view name) {
    std::erase(triggers_, name);
}

} // namespace throng
