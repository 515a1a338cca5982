#pragma once
// A replacement set of colours for what the window shows (never for the scene: house ownership
// is decided by colour, so the game's own colours stay as they are). Used for a palette that
// stays distinguishable under the common colour-vision deficiencies.
#include <utility>
#include <vector>

#include "platform/core/math.h"

namespace throng::render {

struct FrameView;

// Pairs of (shown as, instead shown as). A colour matches a pair when its red, green and blue
// are within a small step of the first; the replacement keeps the shown colour's alpha.
using ColorMap = std::vector<std::pair<Color, Color>>;

Color recolored(const ColorMap& map, const Color& c);
void recolor(FrameView& frame, const ColorMap& map);

} // namespace throng::render
