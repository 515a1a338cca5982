/*
 * Runs whole frames of the indicator manager with a camera, two pools and markers parented to
 * leaders, then inspects the pointer each marker holds. A marker outside the view gets an arrow
 * from one pool and a marker in view a box from the other; the pointer is given back when the
 * marker is hidden or changes kind. A reused pointer keeps its old label, which catches up one
 * frame later, so the number of frames run before a check matters. Two further tests cover the
 * arrow geometry alone and the placement under a turned parent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "hud/indicator_pool.h"
#include "hud/off_screen_indicator.h"
#include "hud_fixture.h"

using namespace throng;

namespace {

Template pointerRecipe(IndicatorType type) {
    // The type is captured by value because the recipe is kept in the pool and called after this
    // function has returned.
    return Template{"Pointer", [type](Scene& s) -> GameObject& {
                        GameObject& root = s.createObject(type == IndicatorType::BOX ? "Box" : "Arrow");
                        auto& pointer = root.addComponent<Indicator>();
                        pointer.indicatorType = type;
                        pointer.indicatorImage = &root.addComponent<Image>();
                        pointer.plate = &s.createObject("Plate", &root.transform()).addComponent<Image>();
                        pointer.crowd = &s.createObject("Crowd", &root.transform()).addComponent<MeshText>();
                        pointer.distanceText =
                            &s.createObject("Distance", &root.transform()).addComponent<Text>();
                        // The Indicator's image and text pointers refer to objects built in the
                        // same call, so two pointers made from one recipe share none of them.
                        return root;
                    }};
}

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kYellow{1, 0.9f, 0, 1};

// A camera at the origin looking along +z at a 1280 x 720 screen; the red leader (crowd 7)
// and the yellow one (crowd 3) each carry a pointer marker.
struct Pointers : test::HudFixture {
    Camera* camera = nullptr;
    OffScreenIndicator* manager = nullptr;
    ArrowObjectPool* arrows = nullptr;
    BoxObjectPool* boxes = nullptr;
    Target* red = nullptr;
    Target* yellow = nullptr;

    void SetUp() override {
        makeLeaders();
        GameObject& cam = scene.createObject("MainCamera");
        camera = &cam.addComponent<Camera>();
        GameObject& root = scene.createObject("Indicators");
        manager = &root.addComponent<OffScreenIndicator>();
        manager->mainCamera = camera;
        arrows = &scene.createObject("Arrows", &root.transform()).addComponent<ArrowObjectPool>();
        arrows->pooledObject = pointerRecipe(IndicatorType::ARROW);
        // Two arrows are enough for both markers at once, so a pool that has grown reveals a
        // pointer that was not given back.
        arrows->pooledAmount = 2;
        boxes = &scene.createObject("Boxes", &root.transform()).addComponent<BoxObjectPool>();
        boxes->pooledObject = pointerRecipe(IndicatorType::BOX);
        boxes->pooledAmount = 2;
        red = &marker(0, kRed);
        yellow = &marker(1, kYellow);
        ai[0]->crowd = 7;
        ai[1]->crowd = 3;
        place(0, {0, 0, -50}); // behind the camera until a test says otherwise
        place(1, {0, 0, -50});
    }
    Target& marker(std::size_t slot, Color color) {
        // Parented to the leader, so the marker moves and is hidden with it, and the count can be
        // found above it.
        GameObject& m = scene.createObject("Indicator", &leader(slot).transform());
        Target& t = m.addComponent<Target>();
        t.targetColor = color;
        return t;
    }
    // Moves the leader; its marker sits at the leader's origin and follows.
    void place(std::size_t slot, Vec3 at) { leader(slot).transform().setPosition(at); }
    static std::string label(const Indicator& i) { return i.crowd->text; }
    static Vec3 at(const Indicator& i) { return i.transform().position(); }
};

} // namespace

TEST_F(Pointers, ALeaderOffScreenToTheLeftGetsAnArrowAtTheLeftBoundWithItsCount) {
    place(0, {-100, 0, 10});
    run(1);
    Indicator* arrow = red->indicator.get();
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->indicatorType, IndicatorType::ARROW);
    EXPECT_TRUE(arrow->gameObject().activeSelf());
    // The bound lies at 0.9 of the half width from the centre: 640 - 576 = 64.
    EXPECT_NEAR(at(*arrow).x, 640.0f - 0.9f * 640.0f, 1e-3);
    EXPECT_NEAR(at(*arrow).y, 360.0f, 1e-3);
    // Turned to point left: its +x now faces -x on the screen.
    const Vec3 pointing = arrow->transform().rotation() * Vec3(1, 0, 0);
    EXPECT_NEAR(pointing.x, -1.0f, 1e-5);
    EXPECT_EQ(arrow->indicatorImage->color, kRed);
    EXPECT_EQ(arrow->plate->color, kRed);
    // The label is written before the count is read, so it shows the count a frame late.
    EXPECT_EQ(label(*arrow), "00");
    EXPECT_EQ(arrow->crowdScore, 7);
    run(1);
    EXPECT_EQ(label(*arrow), "07");
    EXPECT_EQ(arrow->distanceText->text, "100 m"); // sqrt(100^2 + 10^2) = 100.5, rounded down
}

TEST_F(Pointers, WalkingIntoViewSwapsTheArrowForABoxThatFirstShowsItsLastTargetsCount) {
    // The yellow leader is seen first, so a box serves it; then it is eliminated.
    place(1, {2, 0, 20});
    // Two frames, because the second one writes the count read in the first.
    run(2);
    Indicator* box = yellow->indicator.get();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->indicatorType, IndicatorType::BOX);
    EXPECT_EQ(label(*box), "03");
    // Hiding the leader hides its marker child too, which gives the box back at once, without
    // another frame.
    leader(1).setActive(false);
    EXPECT_FALSE(box->gameObject().activeSelf());

    place(0, {-100, 0, 10});
    run(2);
    Indicator* arrow = red->indicator.get();
    ASSERT_EQ(label(*arrow), "07");

    place(0, {0, 0, 10});
    // A single frame, so that the reused box is caught with its old count: the label still says 03
    // while the colour is already red.
    run(1);
    EXPECT_FALSE(arrow->gameObject().activeSelf());
    ASSERT_EQ(red->indicator.get(), box); // the first free box is the one yellow gave back
    EXPECT_TRUE(box->gameObject().activeSelf());
    EXPECT_NEAR(at(*box).x, 640.0f, 1e-3);
    EXPECT_NEAR(at(*box).y, 360.0f, 1e-3);
    // The target's depth of 10 is dropped from the screen position.
    EXPECT_NEAR(at(*box).z, 0.0f, 1e-6);
    EXPECT_EQ(box->indicatorImage->color, kRed);
    EXPECT_EQ(label(*box), "03");
    run(1);
    EXPECT_EQ(label(*box), "07");
}

TEST_F(Pointers, AnEliminatedLeadersPointerGoesBackToItsPool) {
    // Both leaders are off screen on opposite sides, so both arrows of the pool are in use.
    place(0, {-100, 0, 10});
    place(1, {100, 0, 10});
    run(1);
    Indicator* redArrow = red->indicator.get();
    ASSERT_NE(redArrow, nullptr);
    ASSERT_NE(yellow->indicator.get(), nullptr);
    ASSERT_EQ(manager->targets().size(), 2u);

    // The controller hides the marker when its leader goes (hiding the leader does the same).
    ai[0]->crowd = 1;
    red->gameObject().setActive(false);
    EXPECT_FALSE(redArrow->gameObject().activeSelf());
    EXPECT_FALSE(red->indicator);
    EXPECT_EQ(manager->targets().size(), 1u);
    run(1);
    EXPECT_FALSE(redArrow->gameObject().activeSelf());
    // Yellow still holds the other arrow, so the free one the pool finds has to be red's.
    EXPECT_EQ(arrows->GetPooledObject(), redArrow);
    EXPECT_EQ(arrows->size(), 2u); // nothing new was made
}

TEST_F(Pointers, MarkersShownAgainAnnounceThemselvesAgain) {
    // Hidden before the first frame, so only yellow is among the targets; showing the marker again
    // has to add it back.
    red->gameObject().setActive(false);
    run(1);
    EXPECT_EQ(manager->targets().size(), 1u);
    red->gameObject().setActive(true);
    place(0, {0, 0, 10});
    run(1);
    ASSERT_NE(red->indicator.get(), nullptr);
    EXPECT_EQ(manager->targets().size(), 2u);
}

TEST_F(Pointers, APoolThatMayNotGrowServesNobodyOnceEmpty) {
    // Set before the first frame, so that the pool starts with one arrow instead of two.
    arrows->pooledAmount = 1;
    arrows->willGrow = false;
    place(0, {-100, 0, 10});
    place(1, {100, 0, 10});
    run(1);
    EXPECT_NE(red->indicator.get(), nullptr);
    // An unserved marker simply has no pointer, and the frame completes.
    EXPECT_EQ(yellow->indicator.get(), nullptr);
    EXPECT_EQ(arrows->size(), 1u);

    // The flag is consulted again when yellow needs an arrow in the next frame, and the pool then
    // makes a second one.
    arrows->willGrow = true;
    run(1);
    EXPECT_NE(yellow->indicator.get(), nullptr);
    EXPECT_EQ(arrows->size(), 2u);
}

TEST_F(Pointers, AMarkerThatWantsNoBoxKeepsItsArrowAsItWasWhenInView) {
    red->needBoxIndicator = false;
    red->needDistanceText = false;
    place(0, {-100, 0, 10});
    run(1);
    Indicator* arrow = red->indicator.get();
    ASSERT_NE(arrow, nullptr);
    // With distance text switched off the label is empty rather than showing 100 m.
    EXPECT_EQ(arrow->distanceText->text, "");
    const Vec3 before = at(*arrow);
    place(0, {0, 0, 10});
    run(1);
    // In view without a wanted box, the marker neither gives back its arrow nor moves it: the
    // arrow stays where the previous frame put it.
    EXPECT_EQ(red->indicator.get(), arrow);
    EXPECT_TRUE(arrow->gameObject().activeSelf());
    EXPECT_EQ(at(*arrow), before);
}

TEST_F(Pointers, AMarkerWithoutALeaderAboveItLeavesTheCountAlone) {
    GameObject& loose = scene.createObject("Loose");
    loose.transform().setPosition({0, 0, 10});
    loose.addComponent<Target>();
    scene.birth();
    // A count read in the first frame would reach the label only in the second, so one frame would
    // not show that the label is left alone.
    run(2);
    const Indicator* box = loose.getComponent<Target>()->indicator.get();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->crowdScore, 0);
    EXPECT_EQ(label(*box), "00");
}

TEST(ArrowPosition, SitsOnTheBoundsRectangleInTheTargetsDirection) {
    const Vec3 centre{640, 360, 0};
    // The bounds are half extents from the centre, 0.9 of 640 and of 360, so the rectangle spans x
    // 64 to 1216 and y 36 to 684.
    const Vec3 bounds{576, 324, 0};
    struct Case {
        const char* what;
        Vec3 screen;
        Vec2 expected;
        float angle;
    };
    const float pi = std::numbers::pi_v<float>;
    // The offset (100, 100) has slope 1: reaching 576 across would need 576 up, beyond 324, so the
    // top edge limits it to (324, 324) from the centre, which is (964, 684). With a negative depth
    // the offset is reversed first, so (-100, 0) points right. Straight behind, the offset is zero
    // and gives no direction; the arrow goes to the middle of the bottom edge.
    for (const Case& c : {
             Case{"left", {-5000, 360, 10}, {64, 360}, pi},
             Case{"right", {9000, 360, 10}, {1216, 360}, 0},
             Case{"above", {640, 4000, 10}, {640, 684}, pi / 2},
             Case{"below", {640, -4000, 10}, {640, 36}, -pi / 2},
             Case{"up and right, clipped by the top", {640 + 100, 360 + 100, 10}, {640 + 324, 684}, pi / 4},
             // Behind the camera the mirrored projection is turned round again.
             Case{"behind, on the right", {640 - 100, 360, -10}, {1216, 360}, 0},
             Case{"straight behind", {640, 360, -10}, {640, 36}, -pi / 2},
         }) {
        float angle = 0;
        const Vec3 p = arrowPosition(c.screen, centre, bounds, angle);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3) << c.what;
        EXPECT_NEAR(p.y, c.expected.y, 1e-3) << c.what;
        // The depth is dropped, whatever its sign.
        EXPECT_EQ(p.z, 0.0f) << c.what;
        EXPECT_NEAR(angle, c.angle, 1e-5) << c.what;
    }
}

// The pass places pointers and their labels from their parent's placement read once; every
// value must be the very one the transform's own setters give, under a turned, moved parent.
TEST_F(Pointers, PointersAndLabelsArePlacedAsTheTransformsOwnSettersPlaceThem) {
    Transform& root = manager->transform();
    root.setPosition({3.5f, -7.25f, 1.0f});
    // The axis is tilted away from z, so the parent's turn does not reduce to a turn in the screen
    // plane.
    root.setRotation(glm::angleAxis(0.7f, glm::normalize(Vec3(0.2f, 0.3f, 1.0f))));
    // The arrow pool adds a turn and a shift of its own, so an arrow's placement has to account
    // for two levels, while the box pool only inherits the root's.
    arrows->transform().setLocalRotation(glm::angleAxis(-0.4f, Vec3(0, 0, 1)));
    arrows->transform().setLocalPosition({10.0f, 20.0f, 0.0f});
    place(0, {-100, 0, 10}); // an arrow
    place(1, {2, 0, 20});    // a box
    for (int frame = 0; frame < 3; ++frame) {
        run(1);
        for (const Target* target : {red, yellow}) {
            Indicator* pointer = target->indicator.get();
            ASSERT_NE(pointer, nullptr);
            Transform& t = pointer->transform();
            ASSERT_NE(t.parent(), nullptr); // under the turned pool
            // Compares bit for bit, so even the last rounding has to match; a tolerance would hide
            // a different order of operations.
            const auto same = [](const auto& a, const auto& b) {
                return std::memcmp(&a, &b, sizeof(a)) == 0;
            };
            // Copies are taken because the setters below write to the same transform.
            const Quat rotation = t.localRotation();
            const Vec3 position = t.localPosition();
            Vec3 screen = camera->worldToScreenPoint(target->transform().position());
            if (pointer->indicatorType == IndicatorType::ARROW) {
                float angle = 0.0f;
                screen = arrowPosition(screen, manager->screenCentre(), manager->screenBounds(), angle);
                t.setRotation(glm::angleAxis(angle, Vec3(0, 0, 1)));
            } else {
                screen.z = 0.0f;
            }
            t.setPosition(screen);
            EXPECT_TRUE(same(t.localRotation(), rotation)) << frame;
            EXPECT_TRUE(same(t.localPosition(), position)) << frame;
            // Both labels are held at no world rotation, so they stay upright while the arrow
            // turns; their local rotation has to cancel that of everything above them.
            for (Transform* labelled : {&pointer->distanceText->transform(), &pointer->crowd->transform()}) {
                const Quat before = labelled->localRotation();
                labelled->setRotation(identityRotation());
                EXPECT_TRUE(same(labelled->localRotation(), before)) << frame;
            }
        }
        // Moved only after the comparison, since the expected values are computed from the
        // target's present position. The three frames run with x at -100, -100 and -93.
        place(0, {-100.0f + 7.0f * static_cast<float>(frame), 3.0f, 10.0f});
    }
}
