#include <gtest/gtest.h>

#include <cmath>

#include "platform/input/joystick.h"
#include "platform/input/stick_input.h"

using namespace throng;

namespace {

const Vec2 kScreen(1280, 720);
constexpr float kRadius = 0.12f * 720; // the default stick radius on this screen

void expectNear(Vec2 got, Vec2 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
}

// The base appears wherever the pointer goes down (the window keeps presses on its buttons
// away from the stick); a stick narrowed to an area takes presses only inside it.
TEST(FloatingStick, BaseAppearsWhereThePointerGoesDown) {
    struct Case {
        Vec2 at;
        bool narrowed; // to the lower left: left of half the width, below a third of the height
        bool grabs;
        const char* what;
    };
    const Case cases[] = {
        {{100, 600}, false, true, "lower left"},
        {{900, 600}, false, true, "lower right"},
        {{100, 100}, false, true, "upper left"},
        {{1279, 1}, false, true, "the top right corner"},
        {{639, 253}, true, true, "narrowed: just inside the area's corner"},
        {{900, 600}, true, false, "narrowed: the area ends halfway across"},
        {{100, 100}, true, false, "narrowed: above the area"},
    };
    for (const Case& c : cases) {
        FloatingStick stick;
        if (c.narrowed) {
            stick.zoneRight = 0.5f;
            stick.zoneTop = 0.35f;
        }
        EXPECT_EQ(stick.press(1, c.at, kScreen), c.grabs) << c.what;
        EXPECT_EQ(stick.held(), c.grabs) << c.what;
        if (c.grabs) expectNear(stick.base(), c.at, c.what);
        expectNear(stick.value(), Vec2(0.0f), c.what); // no deflection until the pointer moves
    }
}

TEST(FloatingStick, OnePointerHoldsItAndOnlyThatOneMovesOrLiftsIt) {
    FloatingStick stick;
    ASSERT_TRUE(stick.press(7, {200, 500}, kScreen));
    EXPECT_FALSE(stick.press(8, {300, 550}, kScreen)); // a second finger doesn't move the base
    expectNear(stick.base(), {200, 500}, "base stays");
    stick.move(8, {200 + kRadius, 500});
    expectNear(stick.value(), Vec2(0.0f), "other pointer's move");
    stick.lift(8);
    EXPECT_TRUE(stick.held());
    stick.move(7, {200 + kRadius, 500});
    expectNear(stick.value(), {1, 0}, "own move");
    stick.lift(7);
    EXPECT_FALSE(stick.held());
    expectNear(stick.value(), Vec2(0.0f), "released");
    // Next time the base appears at the new spot.
    ASSERT_TRUE(stick.press(9, {50, 700}, kScreen));
    expectNear(stick.base(), {50, 700}, "new base");
}

TEST(FloatingStick, DeadZoneAndClamping) {
    struct Case {
        Vec2 offset; // from the base, in stick radii, screen y down
        Vec2 value;
        const char* what;
    };
    const float stretched = (0.5f - 0.18f) / (1.0f - 0.18f);
    const Case cases[] = {
        {{0.1f, 0}, {0, 0}, "inside the dead zone"},
        {{0.179f, 0}, {0, 0}, "just inside the dead zone"},
        {{0.5f, 0}, {stretched, 0}, "half way: stretched from the dead zone's edge"},
        {{0, -1}, {0, 1}, "up the screen is up the stick"},
        {{-1, 0}, {-1, 0}, "full left"},
        {{3, 0}, {1, 0}, "past the rim: clamped to full tilt"},
        {{2, -2}, {std::sqrt(0.5f), std::sqrt(0.5f)}, "diagonal past the rim keeps its direction"},
    };
    for (const Case& c : cases) {
        FloatingStick stick;
        const Vec2 base(300, 500);
        ASSERT_TRUE(stick.press(1, base, kScreen));
        stick.move(1, base + c.offset * kRadius);
        expectNear(stick.value(), c.value, c.what);
        EXPECT_LE(glm::length(stick.knob() - base), kRadius + 1e-3f) << c.what;
    }
}

TEST(StickInput, KeysAndGamepadGiveTheSameValues) {
    struct Case {
        HeldKeys keys;
        std::int16_t padX, padY; // SDL's game controller axes: y grows downwards
        Vec2 value;
        const char* what;
    };
    const float d = std::sqrt(0.5f);
    const Case cases[] = {
        {{.right = true}, 32767, 0, {1, 0}, "right"},
        {{.left = true}, -32768, 0, {-1, 0}, "left, with the axis' extra negative step"},
        {{.up = true}, 0, -32768, {0, 1}, "up"},
        {{.down = true}, 0, 32767, {0, -1}, "down"},
        {{.right = true, .up = true}, 23170, -23170, {d, d}, "diagonal is as long as a full tilt"},
        {{.left = true, .right = true}, 0, 0, {0, 0}, "opposite keys cancel; centred pad"},
    };
    for (const Case& c : cases) {
        expectNear(c.keys.value(), c.value, c.what);
        expectNear(gamepadStick(c.padX, c.padY), c.value, c.what);
    }
    // A worn pad resting slightly off centre stays still.
    expectNear(gamepadStick(4000, -3000), Vec2(0.0f), "resting pad");
}

TEST(StickInput, OneResultFromAllSourcesIntoThePlayersStick) {
    StickSources sources;
    VirtualJoystick stick;
    sources.keys.left = true;
    sources.feed(stick);
    EXPECT_FLOAT_EQ(stick.horizontal(), -1.0f);

    sources.pad = gamepadStick(0, -32768); // a deflected pad wins over keys
    sources.feed(stick);
    EXPECT_FLOAT_EQ(stick.horizontal(), 0.0f);
    EXPECT_FLOAT_EQ(stick.vertical(), 1.0f);

    ASSERT_TRUE(sources.screen.press(1, {200, 600}, kScreen)); // a held on-screen stick wins over both
    sources.screen.move(1, Vec2(200, 600) + Vec2(kRadius, 0));
    sources.feed(stick);
    EXPECT_FLOAT_EQ(stick.horizontal(), 1.0f);
    EXPECT_FLOAT_EQ(stick.vertical(), 0.0f);

    sources.screen.lift(1);
    sources.pad = Vec2(0.0f);
    sources.keys = {};
    sources.feed(stick);
    EXPECT_FLOAT_EQ(stick.horizontal(), 0.0f);
    EXPECT_FLOAT_EQ(stick.vertical(), 0.0f);
}

TEST(StickInput, ShapeDeflectionNeverReturnsNonsense) {
    expectNear(shapeDeflection(Vec2(NAN, 0.5f), kDefaultDeadZone), Vec2(0.0f), "NaN");
    expectNear(shapeDeflection(Vec2(0.5f, 0), 5.0f), Vec2(0.0f), "a dead zone past the rim");
    expectNear(shapeDeflection(Vec2(0.5f, 0), 0.0f), Vec2(0.5f, 0), "no dead zone");
}

} // namespace
