#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/component.h"

namespace throng {

// An animation controller's parameters: named floats and triggers. A controller holds a
// handful of parameters, so a flat list beats a map, and setting an existing one never
// allocates. A crowd member's only parameter is its run blend: the first float lives in the
// animator itself, the rest and the triggers in a block made when first needed.
class Animator : public Component {
public:
    Animator();
    ~Animator() override;

    void setFloat(std::string_view name, float value);
    // 0 for a parameter never set.
    float getFloat(std::string_view name) const;
    // A float parameter's place, for callers that set it every frame without comparing names;
    // the parameter is made (at 0) when missing. Places stay valid for the animator's life.
    int floatIndex(std::string_view name);
    void setFloat(int index, float value) {
        if (index == 0 && hasFirst_)
            firstValue_ = value;
        else if (index > 0 && more_ && static_cast<std::size_t>(index) <= more_->floats.size())
            more_->floats[static_cast<std::size_t>(index) - 1].second = value;
    }

    void setTrigger(std::string_view name);
    bool isTriggerSet(std::string_view name) const;
    void resetTrigger(std::string_view name);

private:
    struct More {
        std::vector<std::pair<std::string, float>> floats; // places 1, 2, ...
        std::vector<std::string> triggers;                 // the triggers currently set
    };
    More& more();
    float* find(std::string_view name);

    std::string firstName_; // place 0
    float firstValue_ = 0.0f;
    bool hasFirst_ = false;
    std::unique_ptr<More> more_;
};

} // namespace throng
