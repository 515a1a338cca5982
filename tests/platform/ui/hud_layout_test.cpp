#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/hud_layout.h"

using namespace throng;

namespace {

struct Screen {
    Vec2 size;
    std::vector<ScreenRect> boxes; // the clock, the leaderboard, the coins
};

// The HUD's boxes along the top of a landscape and a portrait window.
const Screen kScreens[] = {
    {{1280, 720}, {{{12, 12}, {190, 140}}, {{590, 12}, {690, 80}}, {{1180, 12}, {1268, 50}}}},
    {{400, 700}, {{{10, 10}, {160, 110}}, {{165, 10}, {240, 60}}, {{310, 10}, {390, 45}}}},
};

const ScreenRect kFootprint{{-20, -30}, {20, 50}};

} // namespace

// Rival markers crowd at the top edge, at the corners and on top of one another: every one
// that is placed keeps off every HUD box and off every other marker, and stays on screen.
TEST(SpreadMarkers, NeverOnAHudBoxOrOnAnotherMarker) {
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.size.x);
        const float w = s.size.x, h = s.size.y;
        const std::vector<Vec2> wanted{
            {w * 0.5f, 20},     {w * 0.5f, 20}, {w * 0.5f + 5, 25}, // under the clock, three deep
            {30, 30},           {w - 10, 10},   {0, h * 0.5f},      // corners, the left edge
            {0, h * 0.5f + 4},  {w, h},         {w * 0.3f, 0},
            {w * 0.3f + 10, 0}, {w * 0.7f, h},  {w * 0.5f, h * 0.5f},
        };
        const auto placed = spreadMarkers(wanted, kFootprint, s.boxes, s.size, 4.0f);
        ASSERT_EQ(placed.size(), wanted.size());
        std::vector<ScreenRect> taken;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(placed[i].has_value()); // there is room for all of them
            const ScreenRect r = kFootprint.moved(*placed[i]);
            EXPECT_TRUE(r.inside({{0, 0}, s.size}));
            for (const ScreenRect& box : s.boxes) EXPECT_FALSE(r.overlaps(box));
            for (const ScreenRect& other : taken) EXPECT_FALSE(r.overlaps(other));
            taken.push_back(r);
        }
        // A marker with room where it wants to be stays there.
        EXPECT_EQ(*placed.back(), wanted.back());
    }
}

// A marker kept off a box moves as little as it must: it lands right beside the box.
TEST(SpreadMarkers, MovesOnlyAsFarAsItMust) {
    const Screen& s = kScreens[0];
    const auto placed = spreadMarkers(std::vector<Vec2>{{640, 40}}, kFootprint, s.boxes, s.size, 4.0f);
    ASSERT_TRUE(placed[0].has_value());
    EXPECT_LT(glm::length(*placed[0] - Vec2(640, 40)), 120.0f);
}

// More markers than the screen holds: the ones without room are left out, never piled up.
TEST(SpreadMarkers, LeavesOutWhatHasNoRoom) {
    const Vec2 screen(100, 100);
    const std::vector<Vec2> wanted(12, Vec2(50, 50));
    const auto placed = spreadMarkers(wanted, kFootprint, {}, screen, 2.0f);
    int shown = 0;
    std::vector<ScreenRect> taken;
    for (const auto& p : placed) {
        if (!p) continue;
        ++shown;
        const ScreenRect r = kFootprint.moved(*p);
        for (const ScreenRect& other : taken) EXPECT_FALSE(r.overlaps(other));
        taken.push_back(r);
    }
    EXPECT_GE(shown, 1);
    EXPECT_LT(shown, 12);
}

// The grid follows the window's height, and its width when the window stands upright.
// A rival's name plate can't move aside: one that would sit under the clock, the leaderboard
// or the coin box of an upright window is left out, one in the open or just beside a box shows.
TEST(PlateShown, OnlyClearOfEveryHudBox) {
    const Screen& upright = kScreens[1]; // the leaderboard, the clock and the coins at the top
    const struct {
        const char* where;
        ScreenRect plate;
        bool shown;
    } cases[] = {
        {"behind the coin box", {{300, 12}, {420, 44}}, false},
        {"half under the coin box", {{280, 30}, {340, 60}}, false},
        {"straddling the clock's lower edge", {{170, 50}, {230, 80}}, false},
        {"over the leaderboard's corner", {{150, 100}, {200, 130}}, false},
        {"covering a whole box", {{0, 0}, {400, 120}}, false},
        {"in the open", {{150, 300}, {270, 332}}, true},
        {"right against the coin box's lower edge", {{310, 45}, {390, 75}}, true},
        {"between the clock and the coins", {{245, 10}, {305, 40}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(plateShown(c.plate, upright.boxes), c.shown);
    }
    // Without any HUD box every plate shows.
    EXPECT_TRUE(plateShown({{300, 12}, {420, 44}}, {}));
}

TEST(HudGrid, ScalesWithTheWindow) {
    EXPECT_FLOAT_EQ(HudGrid::forScreen({1280, 720}).unit, 1.0f);
    EXPECT_FLOAT_EQ(HudGrid::forScreen({2560, 1440}).unit, 2.0f);
    EXPECT_LT(HudGrid::forScreen({400, 700}).unit, 1.0f); // narrow: sized by its width
    EXPECT_FLOAT_EQ(HudGrid::forScreen({1280, 720}, 2.0f).density, 2.0f);
    EXPECT_FLOAT_EQ(HudGrid::forScreen({1280, 720}).bodyText() * 2.0f,
                    HudGrid::forScreen({2560, 1440}).bodyText());
}
