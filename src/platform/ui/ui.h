#pragma once
// The UI model: what the HUD shows, independent of how (or whether) it is drawn.
#include <algorithm>
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render_model/texture.h"

namespace throng {

class Text : public Component {
public:
    std::string text;
    Color color;
};

class Image : public Component {
public:
    Color color;
    TextureRef sprite;
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

private:
    float fillAmount_ = 1.0f;
};

class Canvas : public Component {
public:
    int sortingOrder = 0;
};

} // namespace throng
