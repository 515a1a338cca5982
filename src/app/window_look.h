#pragma once
// What the window needs to know about this game: its leaders, their letters and colours, the
// camera's target, the HUD panels' places, and the buttons a scene without its own gets.
#include "platform/render/look.h"

namespace throng {

class Scene;

render::Look gameLook();

// Adds the start and upgrade buttons to the starting screen when the level's scene has none,
// so that the window can release the match through the same button interface as everything.
void addMissingButtons(Scene& scene);

} // namespace throng
