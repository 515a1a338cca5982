/*
 * Tests the projection of world points to pixels, the copying of objects from a recipe, button
 * presses and the sharing of materials between renderers. Each test gets its own in-memory context
 * and a scene built on it, so nothing carries over from one test to the next. Where creation steps
 * matter, components are added first and scene.birth() runs afterwards. The camera tests share a
 * 200 by 100 camera with a 90 degree view, which keeps the expected pixels easy to work out by
 * hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/render_model/renderers.h"
#include "platform/ui/camera.h"
#include "platform/ui/copyable.h"
#include "platform/ui/ui.h"

using namespace throng;

namespace {

struct UiFixture : ::testing::Test {
    // Declared before the scene, which is built from it: members are destroyed in reverse order,
    // so the context outlives the scene.
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
};

// Counts its creation steps, to tell a fresh copy from a shared object.
struct Awakened : Component {
    int awakes = 0;
    void awake() override { ++awakes; }
};

// Each run builds a new row with a new label, so a copy made this way carries no change made to
// the original's label.
Template rowRecipe() {
    return Template{"Row", [](Scene& s) -> GameObject& {
                        GameObject& row = s.createObject("Row");
                        row.addComponent<Awakened>();
                        s.createObject("Label", &row.transform()).addComponent<Text>().text = "fresh";
                        return row;
                    }};
}

struct Camera100 : UiFixture {
    Camera* camera = nullptr;
    void SetUp() override {
        GameObject& go = scene.createObject("Camera");
        camera = &go.addComponent<Camera>();
        camera->fieldOfView = 90.0f; // half-height = depth
        camera->pixelWidth = 200;
        camera->pixelHeight = 100;
        scene.birth();
    }
};

} // namespace

TEST_F(Camera100, ProjectsAlongItsForwardAxisInPixelsFromTheBottomLeft) {
    struct Case {
        Vec3 world;
        Vec3 screen;
    };
    // Aspect 2: at depth 10 the view spans x -20..20 and y -10..10.
    for (const Case& c : {
             // At depth 10 one unit is 5 pixels on both axes, so x -10 gives 100 - 50 = 50. The
             // third number is the signed depth, the only thing that tells {0, 0, -10} from {0, 0,
             // 10}: both land on pixel 100, 50.
             Case{{0, 0, 10}, {100, 50, 10}},
             Case{{20, 10, 10}, {200, 100, 10}},
             Case{{-20, -10, 10}, {0, 0, 10}},
             Case{{-10, 0, 10}, {50, 50, 10}},
             Case{{0, 0, -10}, {100, 50, -10}},
             // Behind the camera a point on the right comes out mirrored to the left.
             Case{{10, 0, -10}, {50, 50, -10}},
         }) {
        const Vec3 s = camera->worldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(s.y, c.screen.y, 1e-3) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(s.z, c.screen.z, 1e-3);
    }
}

TEST_F(Camera100, FollowsItsObjectsPositionAndTurn) {
    camera->transform().setPosition({5, 0, 0});
    // Turned to face +x: a point further along +x is straight ahead, +z is to its left.
    camera->transform().setRotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)));
    // From x 5 to x 15 is 10 units along the turned axis with no sideways offset: depth 10, at the
    // centre column.
    const Vec3 ahead = camera->worldToScreenPoint({15, 0, 0});
    EXPECT_NEAR(ahead.x, 100.0f, 1e-3);
    EXPECT_NEAR(ahead.z, 10.0f, 1e-3);
    EXPECT_LT(camera->worldToScreenPoint({15, 0, 5}).x, 100.0f);
}

// The depth is 0 here, so a plain division would give infinity for x and NaN for y. The point lies
// right of the axis and must stay right of the centre, 100.
TEST_F(Camera100, APointInTheCameraPlaneStaysFinite) {
    const Vec3 s = camera->worldToScreenPoint({3, 0, 0});
    EXPECT_TRUE(std::isfinite(s.x));
    EXPECT_TRUE(std::isfinite(s.y));
    EXPECT_GT(s.x, 100.0f);
}

TEST_F(UiFixture, CopyOfAnInactiveOriginalStartsInactiveAndIsBornWhenShown) {
    GameObject& parent = scene.createObject("Container");
    GameObject& original = buildCopyable(scene, rowRecipe(), &parent.transform());
    scene.birth();
    EXPECT_EQ(original.getComponent<Awakened>()->awakes, 1);
    original.transform().find("Label")->gameObject().getComponent<Text>()->text = "changed";
    // Hidden before copying, since the copy takes over this state: its creation step then waits
    // for the first setActive(true), and the count goes from 0 to 1.
    original.setActive(false);

    GameObject* copy = copyObject(original, &parent.transform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Row copy");
    EXPECT_EQ(copy->transform().parent(), &parent.transform());
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_EQ(copy->getComponent<Awakened>()->awakes, 0);
    copy->setActive(true);
    EXPECT_EQ(copy->getComponent<Awakened>()->awakes, 1);
    // A copy is a fresh build of the recipe, with its own children.
    EXPECT_EQ(copy->transform().find("Label")->gameObject().getComponent<Text>()->text, "fresh");
    EXPECT_EQ(scene.find("Row"), nullptr); // the inactive original is not found; the copy has its own name
    ASSERT_NE(copyObject(*copy, nullptr), nullptr); // copies copy too
}

TEST_F(UiFixture, AnObjectWithoutARecipeCannotBeCopied) {
    GameObject& plain = scene.createObject("Plain");
    scene.birth();
    // Made with createObject rather than buildCopyable, so the result is null, which callers have
    // to expect.
    EXPECT_EQ(copyObject(plain, nullptr), nullptr);
}

TEST_F(UiFixture, ButtonRunsItsActionsOnlyWhileItCanBePressed) {
    GameObject& go = scene.createObject("Button");
    Button& button = go.addComponent<Button>();
    scene.birth();
    int pressed = 0;
    // The empty action in the middle must be passed over without stopping the list: 1 + 10 = 11
    // shows that both its neighbours ran.
    button.onClick = {[&] { ++pressed; }, nullptr, [&] { pressed += 10; }};
    EXPECT_TRUE(button.click());
    EXPECT_EQ(pressed, 11);
    go.setActive(false);
    EXPECT_FALSE(button.click());
    // Active again before the button is disabled, so each of the two conditions is seen to block
    // the click by itself.
    go.setActive(true);
    button.setEnabled(false);
    EXPECT_FALSE(button.click());
    EXPECT_EQ(pressed, 11);
}

TEST_F(UiFixture, RenderersShareAMaterialOnlyWhenTold) {
    GameObject& a = scene.createObject("A");
    GameObject& b = scene.createObject("B");
    auto& ra = a.addComponent<MeshRenderer>();
    auto& rb = b.addComponent<MeshRenderer>();
    ra.material().color = {1, 0, 0, 1};
    EXPECT_NE(rb.material().color, ra.material().color);
    rb.setSharedMaterial(ra.sharedMaterial());
    // Changed after the sharing, so the green read through rb comes from one common material and
    // not from a colour copied earlier.
    ra.material().color = {0, 1, 0, 1};
    EXPECT_EQ(rb.material().color, (Color{0, 1, 0, 1}));
    rb.setSharedMaterial(nullptr); // refused: a renderer always has a material
    EXPECT_EQ(rb.material().color, (Color{0, 1, 0, 1}));
}
