#pragma once
#include <cstdint>

#include "platform/core/component.h"

namespace throng {

class DrawRegistry;

// Marks an object the window draws as an effect while the object is shown: a burst that
// plays once from the moment it is shown, a cloud that lasts while shown, or a leader's crown.
class VisualEffect : public Component {
private:
    // First, so that they sit in the base's tail: this effect's place in the draw registry's
    // list (a scene has one registry).
    std::uint32_t slot_ = 0;

public:
    enum class Kind : std::uint8_t { Burst, Cloud, Crown };
    explicit VisualEffect(Kind k = Kind::Burst) : kind(k) {}
    ~VisualEffect() override;

    Kind kind;

private:
    bool inRegistry_ = false; // in the scene's draw registry; beside the kind, where padding would be

public:
    double shownSince = 0.0; // game time it was last shown

    void onEnable() override;
    void onDisable() override;

private:
    friend class DrawRegistry;
};

} // namespace throng
