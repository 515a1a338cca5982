#pragma once
// What the window needs to know about a game that the scene itself doesn't say: which object
// the camera follows when the scene has no camera, which objects are leaders (drawn larger,
// their pointers marked with their team's letter), and where HUD panels sit on screen. The game fills one of
// these; the renderers never steer the scene.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace throng {
class GameObject;
}

namespace throng::render {

struct LeaderLook {
    std::string name;   // the leader object's name
    std::string tag;    // its crowd's tag: the crowd whose size scales its crown and plate
    std::string letter; // on its off-screen pointer, so teams never rely on colour alone
    Color color;        // its team's colour: its pointers', and its body's when it has no renderer
};

// Where a HUD panel sits: pivot as a share of the screen (0,0 top left, 1,1 bottom right);
// a panel at an edge keeps the grid's margin from it.
struct PanelPlace {
    Vec2 pivot{0.5f, 0.5f};
    float textScale = 1.0f;
    bool framed = true; // drawn on a dark backing
    std::string note;   // a line of help shown at the panel's top; empty for none
};

// A sprite the HUD draws itself: a gold coin turned by `turn` (0 face on, 0.5 edge on).
struct CoinSprite {
    float turn = 0.0f;
};

struct Look {
    std::string cameraTarget;
    std::vector<LeaderLook> leaders;
    float leaderScale = 1.4f;
    // The place of a HUD object that starts a panel on a screen of this size (points); none:
    // it joins its parent's panel.
    std::function<std::optional<PanelPlace>(const GameObject&, Vec2 screen)> panelPlace;
    // How an image's sprite is drawn, by the sprite's name; none: as a plain disc.
    std::function<std::optional<CoinSprite>(const std::string& sprite)> coinSprite;
    // Column headers drawn over a table whose rows are laid out by position, named by the
    // table's object; empty for none.
    std::function<std::vector<std::string>(const GameObject&)> columnHeads;
    // The team letter for a marker of this colour (off-screen pointers); empty for none.
    std::function<std::string(const Color&)> letterFor;
    // A caption shown before a HUD text (what a number counts); empty for none.
    std::function<std::string(const GameObject&)> caption;
};

} // namespace throng::render
