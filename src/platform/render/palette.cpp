/*
 * Recolours a gathered frame in place: its model instances, rings, plates and labels each go
 * through one lookup in the map.
 */
#include "platform/render/palette.h"

#include <cmath>

#include "platform/render/scene_view.h"

namespace throng::render {

namespace {
// Five byte steps (0.0196) still match, six (0.0235) do not.
constexpr float kSameColor = 0.02f; // per channel; colours from bytes differ by 1/255 steps
}

Color recolored(const ColorMap& map, const Color& c) {
    // The first matching pair wins and its result is not looked up again, so two pairs can swap
    // two colours.
    for (const auto& [from, to] : map)
        if (std::abs(from.r - c.r) < kSameColor && std::abs(from.g - c.g) < kSameColor &&
            std::abs(from.b - c.b) < kSameColor)
            return {to.r, to.g, to.b, c.a};
    return c;
}

void recolor(FrameView& frame, const ColorMap& map) {
    if (map.empty()) return;
    for (auto& kind : frame.instances)
        for (Instance& i : kind) {
            const Color c = recolored(map, Color{i.color.r, i.color.g, i.color.b, i.color.a});
            i.color = glm::vec4(c.r, c.g, c.b, c.a);
        }
    for (WorldRing& r : frame.rings) r.color = recolored(map, r.color);
    for (WorldPlate& p : frame.plates) p.color = recolored(map, p.color);
    for (WorldLabel& l : frame.labels) l.color = recolored(map, l.color);
}

} // namespace throng::render
