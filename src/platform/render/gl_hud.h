#pragma once
#include <functional>
#include <string>
// The HUD and everything drawn flat over the 3D view, with Dear ImGui: the scene's canvases
// (texts, images, buttons) grouped into panels on one grid, world-space rings and labels,
// leader plates with edge markers for leaders out of view (kept clear of the panels and of each
// other), effects, the on-screen stick and the pause menu.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/feedback_marks.h"
#include "platform/render/look.h"
#include "platform/render/palette.h"
#include "platform/render/scene_view.h"
#include "platform/ui/hud_layout.h"
#include "platform/ui/pause_menu.h"

struct ImFont;

namespace throng {
class Scene;
class Button;
class FloatingStick;
class GameObject;
class Text;
class Image;
} // namespace throng

namespace throng::render {

struct HudFonts {
    ImFont* body = nullptr;
    ImFont* large = nullptr;
};

// What the pause menu's settings page shows as switched on.
struct PauseSettings {
    bool fullscreen = false;
    bool colourBlind = false;
    int volume = 100; // percent
    bool muted = false;
    std::string crowdDetail; // how much of the player's crowd is drawn in full, as the game says it
};

class Hud {
public:
    HudFonts fonts;
    HudGrid grid;
    const ColorMap* palette = nullptr; // colours shown instead of the scene's; none: as they are
    // What a click on a shown button does; without one, the button is pressed at once.
    std::function<void(Button&)> press;

    // Between ImGui::NewFrame and ImGui::Render. Clicked buttons are pressed at once, unless
    // `enabled` is off (under the pause menu).
    void drawCanvases(const Scene& scene, const Look& look, Vec2 screen, bool enabled);
    void drawOverlays(const FrameView& frame, const glm::mat4& viewProjection, Vec2 screen);
    void drawStick(const FloatingStick& stick);
    // Gains over houses and the crowd, the low-crowd pulse, confetti and the grey veil; under
    // the HUD's panels. `ink`: the player's colour, for the confetti.
    void drawFeedback(const FeedbackMarks& marks, const glm::mat4& viewProjection, Vec2 screen,
                      const Color& ink);
    // The menu's page while it is shown; returns what the item clicked this frame does.
    PauseMenu::Action drawPause(PauseMenu& menu, const PauseSettings& settings, Vec2 screen);
    // Whether a point (in points) lies on a button drawn in the last frame: a press there is a
    // click, not the stick.
    bool overButton(Vec2 at) const;

private:
    struct Panel {
        PanelPlace place;
        std::uint64_t id = 0;
        std::vector<const GameObject*> items; // in drawing order
    };
    void collect(const GameObject& go, const Look& look, Vec2 screen, std::vector<Panel>& panels,
                 std::size_t current);
    void drawItems(const GameObject& go, const Look& look);
    void drawRow(const GameObject& go, const Look& look, const std::vector<const GameObject*>& texts,
                 const Image* backing);
    void drawPointers(const Look& look, Vec2 screen);
    void noteButton();
    Color shown(const Color& c) const;

    struct Root { // a screen canvas
        int order;
        std::uint64_t id;
        const GameObject* object;
    };
    std::vector<Root> roots_;
    std::unordered_set<std::uint64_t> done_;   // objects already drawn as part of a button or row
    std::unordered_set<std::uint64_t> headed_; // tables whose column heads are drawn this frame
    std::vector<const GameObject*> pointers_;  // placed by their own screen position
    std::vector<ScreenRect> boxes_;            // the panels last drawn: markers keep off, plates hide
    std::vector<ScreenRect> buttons_, lastButtons_;
};

} // namespace throng::render
