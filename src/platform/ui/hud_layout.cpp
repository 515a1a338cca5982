/*
 * Sizes the HUD grid from the window and finds spots for markers among the HUD's boxes.
 * spreadMarkers keeps one list of taken boxes, first the HUD's and then each marker it places, and
 * searches outwards from the wanted point until a spot overlaps none of them. plateShown makes the
 * same overlap test but only answers yes or no.
 */
#include "platform/ui/hud_layout.h"

#include <algorithm>
#include <cmath>

namespace throng {

HudGrid HudGrid::forScreen(Vec2 points, float density) {
    // A tall window is sized by its width, so that the boxes along the top still fit side by side.
    const float byHeight = points.y / 720.0f, byWidth = points.x / 480.0f;
    HudGrid grid;
    grid.unit = std::clamp(std::min(byHeight, byWidth), 0.5f, 4.0f);
    grid.density = std::clamp(density, 0.5f, 4.0f);
    return grid;
}

std::vector<std::optional<Vec2>> spreadMarkers(std::span<const Vec2> wanted, const ScreenRect& footprint,
                                               std::span<const ScreenRect> keepOut, Vec2 screen, float gap) {
    const ScreenRect bounds{Vec2(0.0f), screen};
    std::vector<ScreenRect> taken;
    // Only the taken box is grown, not the marker tested against it, so the space between them is
    // gap and not twice that.
    for (const ScreenRect& box : keepOut) taken.push_back(box.grown(gap));
    std::vector<std::optional<Vec2>> placed;
    placed.reserve(wanted.size());

    const Vec2 extent = footprint.size();
    // Keeps a footprint on the screen: the anchor moves in as little as it must.
    auto onScreen = [&](Vec2 at) {
        // A footprint as wide as the screen or wider is pinned to the left edge, because
        // std::clamp needs a low bound no greater than its high one.
        const float x = extent.x >= screen.x ? -footprint.lo.x
                                             : std::clamp(at.x, -footprint.lo.x, screen.x - footprint.hi.x);
        const float y = extent.y >= screen.y ? -footprint.lo.y
                                             : std::clamp(at.y, -footprint.lo.y, screen.y - footprint.hi.y);
        return Vec2(x, y);
    };
    auto clear = [&](Vec2 at) {
        const ScreenRect r = footprint.moved(at);
        if (!r.inside(bounds)) return false;
        return std::none_of(taken.begin(), taken.end(), [&](const ScreenRect& t) { return t.overlaps(r); });
    };

    // Half the shorter side, so a 40 by 20 footprint steps 10 points; the floor of 4 keeps the
    // ring count finite for an empty one.
    const float step = std::max(4.0f, std::min(extent.x, extent.y) * 0.5f);
    const int rings = static_cast<int>(std::ceil(std::max(screen.x, screen.y) / step)) + 1;
    for (const Vec2& want : wanted) {
        const Vec2 start = onScreen(want);
        std::optional<Vec2> best;
        if (clear(start)) best = start;
        // Rings of candidate spots around the wanted one, nearest first within each ring.
        for (int k = 1; k <= rings && !best; ++k) {
            float bestDistance = 0.0f;
            for (int i = -k; i <= k; ++i)
                for (int j = -k; j <= k; ++j) {
                    // Visits just the border of the square, 8 spots for k = 1 and 16 for k = 2,
                    // since earlier steps tried the inside.
                    if (std::max(std::abs(i), std::abs(j)) != k) continue;
                    const Vec2 at = onScreen(start + Vec2(float(i), float(j)) * step);
                    if (!clear(at)) continue;
                    const float d = glm::length(at - want);
                    if (!best || d < bestDistance) {
                        best = at;
                        bestDistance = d;
                    }
                }
        }
        if (best) taken.push_back(footprint.moved(*best).grown(gap));
        // Pushed even when empty, so that result i belongs to wanted i.
        placed.push_back(best);
    }
    return placed;
}

bool plateShown(const ScreenRect& plate, std::span<const ScreenRect> keepOut) {
    return std::none_of(keepOut.begin(), keepOut.end(),
                        [&](const ScreenRect& box) { return box.overlaps(plate); });
}

} // namespace throng
