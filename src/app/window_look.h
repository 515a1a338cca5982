#pragma once
// What the window needs to know about this game: its leaders, their letters and colours, the
// camera's target, the HUD panels' places and the captions of its buttons.
#include "platform/render/look.h"

namespace throng {

class Scene;

render::Look gameLook();

} // namespace throng
