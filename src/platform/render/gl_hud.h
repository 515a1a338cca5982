#pragma once
#include <functional>
// The HUD and everything drawn flat over the 3D view, with Dear ImGui: the scene's canvases
// (texts, images, buttons) grouped into panels, world-space rings and labels, leader plates
// with edge markers for leaders out of view, effects, the on-screen stick and the pause screen.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/feedback_marks.h"
#include "platform/render/look.h"
#include "platform/render/scene_view.h"

struct ImFont;

namespace throng {
class Scene;
class Button;
class FloatingStick;
class GameObject;
class Text;
} // namespace throng

namespace throng::render {

struct HudFonts {
    ImFont* body = nullptr;
    ImFont* large = nullptr;
};

class Hud {
public:
    HudFonts fonts;
    // What a click on a shown button does; without one, the button is pressed at once.
    std::function<void(Button&)> press;

    // Between ImGui::NewFrame and ImGui::Render. Clicked buttons are pressed at once, unless
    // `enabled` is off (under the pause screen).
    void drawCanvases(const Scene& scene, const Look& look, Vec2 screen, bool enabled);
    void drawOverlays(const FrameView& frame, const glm::mat4& viewProjection, Vec2 screen);
    void drawStick(const FloatingStick& stick);
    // Gains over houses and the crowd, the low-crowd pulse, confetti and the grey veil; under
    // the HUD's panels. `ink`: the player's colour, for the confetti.
    void drawFeedback(const FeedbackMarks& marks, const glm::mat4& viewProjection, Vec2 screen,
                      const Color& ink);
    // Returns true when its resume button was clicked.
    bool drawPause(Vec2 screen);

private:
    struct Panel {
        PanelPlace place;
        std::uint64_t id = 0;
        std::vector<const GameObject*> items; // in drawing order
    };
    void collect(const GameObject& go, const Look& look, std::vector<Panel>& panels, std::size_t current);
    void drawItems(const GameObject& go, const Look& look);
    void drawPointer(const GameObject& go, const Look& look, Vec2 screen);

    std::unordered_set<std::uint64_t> done_;  // objects already drawn as part of a button or row
    std::vector<const GameObject*> pointers_; // placed by their own screen position
    std::vector<Vec2> drawnPointers_;
};

} // namespace throng::render
