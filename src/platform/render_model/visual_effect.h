#pragma once
#include <cstdint>

#include "platform/core/component.h"

namespace throng {

class DrawRegistry;

// Marks an object the window draws as an effect while the object is shown: a burst that
// plays once from the moment it is shown, a cloud that lasts while shown, or a leader's crown.
class VisualEffect : public Component {
public:
    enum class Kind : std::uint8_t { Burst, Cloud, Crown };
    explicit VisualEffect(Kind k = Kind::Burst) : kind(k) {}
    ~VisualEffect() override;

    Kind kind;
    double shownSince = 0.0; // game time it was last shown

    void onEnable() override;
    void onDisable() override;

private:
    friend class DrawRegistry;
    DrawRegistry* registry_ = nullptr;
    std::uint32_t slot_ = 0;
};

} // namespace throng
