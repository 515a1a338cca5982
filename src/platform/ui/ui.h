#pragma once
// The UI model: what the HUD shows, independent of how (or whether) it is drawn.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render_model/texture.h"

namespace throng {

class DrawRegistry;

// A picture shown by an image; frames of a sprite animation are a list of these.
using Sprite = TextureRef;

class Text : public Component {
public:
    std::string text;
    Color color;
};

// A text drawn in the world rather than on the screen canvas (labels on pointers and over
// leaders); it faces the camera and scales with distance.
class MeshText : public Component {
public:
    std::string text;
    Color color;
};

class Image : public Component {
public:
    Color color;
    Sprite sprite;
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

private:
    float fillAmount_ = 1.0f;
};

// While in play and switched on, a canvas is in its scene's DrawRegistry.
class Canvas : public Component {
public:
    ~Canvas() override;
    void onEnable() override;
    void onDisable() override;

    int sortingOrder = 0;

private:
    friend class DrawRegistry;
    DrawRegistry* registry_ = nullptr;
    std::uint32_t slot_ = 0;
};

// Where a UI element sits relative to its parent's anchor, in canvas units (+y up).
class LayoutPosition : public Component {
public:
    Vec2 anchoredPosition{0.0f};
};

// A control that runs its scene-configured actions when pressed. A hidden or switched-off
// button cannot be pressed.
class Button : public Component {
public:
    std::vector<std::function<void()>> onClick;

    // Presses the button; returns whether it was pressable.
    bool click();
};

} // namespace throng
