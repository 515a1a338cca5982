#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/component.h"

namespace throng {

// An animation controller's parameters: named floats and triggers. A controller holds a
// handful of parameters, so a flat list beats a map, and setting an existing one never allocates.
class Animator : public Component {
public:
    void setFloat(std::string_view name, float value);
    // 0 for a parameter never set.
    float getFloat(std::string_view name) const;
    // A float parameter's place, for callers that set it every frame without comparing names;
    // the parameter is made (at 0) when missing. Places stay valid for the animator's life.
    int floatIndex(std::string_view name);
    void setFloat(int index, float value) {
        if (index >= 0 && static_cast<std::size_t>(index) < floats_.size())
            floats_[static_cast<std::size_t>(index)].second = value;
    }

    void setTrigger(std::string_view name);
    bool isTriggerSet(std::string_view name) const;
    void resetTrigger(std::string_view name);

private:
    std::vector<std::pair<std::string, float>> floats_;
    std::vector<std::string> triggers_; // the triggers currently set
};

} // namespace throng
