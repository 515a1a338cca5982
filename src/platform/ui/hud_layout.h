#pragma once
// Where the HUD's pieces go on a screen of a given size, without drawing anything: one grid
// that scales with the window's height (and its width when that is the tighter fit), and the
// placement of markers so that none sits on a HUD box or on another marker.
#include <optional>
#include <span>
#include <vector>

#include "platform/core/math.h"

namespace throng {

// An axis-aligned box on screen, in points, y growing downwards.
struct ScreenRect {
    Vec2 lo{0.0f}, hi{0.0f};

    Vec2 size() const { return hi - lo; }
    ScreenRect moved(Vec2 by) const { return {lo + by, hi + by}; }
    ScreenRect grown(float by) const { return {lo - Vec2(by), hi + Vec2(by)}; }
    bool overlaps(const ScreenRect& o) const {
        return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y;
    }
    bool inside(const ScreenRect& o) const {
        return lo.x >= o.lo.x && lo.y >= o.lo.y && hi.x <= o.hi.x && hi.y <= o.hi.y;
    }
};

// The HUD's grid: one unit is a point on a 720-point-high landscape screen; everything (text,
// panels, margins, markers) is sized in units so that the HUD keeps its proportions.
struct HudGrid {
    float unit = 1.0f;    // points per grid unit
    float density = 1.0f; // pixels per point, for sharp text

    static HudGrid forScreen(Vec2 points, float density = 1.0f);
    float margin() const { return 12.0f * unit; }
    float bodyText() const { return 20.0f * unit; }
    float largeText() const { return 46.0f * unit; }
    bool portrait(Vec2 screen) const { return screen.y > screen.x; }
};

// Markers to place: each wants its anchor at a point and covers `footprint` around it (offsets
// from the anchor). They are placed in order, each at the free spot nearest to where it wants
// to be, with `gap` points between it and any box or marker already placed. A marker that finds
// no room anywhere on the screen is left out (none).
std::vector<std::optional<Vec2>> spreadMarkers(std::span<const Vec2> wanted, const ScreenRect& footprint,
                                               std::span<const ScreenRect> keepOut, Vec2 screen, float gap);

// A name plate stands over its leader in the world and can't step aside as a marker does: it
// is shown only while it is clear of every HUD box, so that it never shows through a box's
// translucent panel or hides what the box says.
bool plateShown(const ScreenRect& plate, std::span<const ScreenRect> keepOut);

} // namespace throng
