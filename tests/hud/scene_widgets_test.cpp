/*
 * Exercises five small scene widgets, each on objects its test builds and links before running
 * frames. setColor and CopyMaterial take effect on their first frame, MatchPosition reads its
 * leader's crowd again as frames pass, Leadpositioning places a child object by its heading, and
 * TestPhysic acts on physics steps. The leaders from SetUp serve as the masters whose crowds
 * MatchPosition reads.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "hud/scene_widgets.h"
#include "hud_fixture.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

using namespace throng;

namespace {

struct SceneWidgets : test::HudFixture {
    void SetUp() override { makeLeaders(); }
};

Color bytes(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Color32{r, g, b, 255}.toColor();
}

} // namespace

TEST_F(SceneWidgets, SetColorTintsByTheNameShownOnItsFirstFrameOnly) {
    const Color unchanged{0.25f, 0.5f, 0.75f, 1.0f};
    struct Case {
        const char* name;
        Color expected;
    };
    // Names are matched in full: Holin, one letter short of Hollin, and an empty name leave the
    // image as it was.
    for (const Case& c :
         {Case{"Player", bytes(0, 0, 255)}, Case{"Ormun", bytes(255, 0, 0)}, Case{"Hollin", kLabelYellow},
          Case{"Kesto", bytes(0, 255, 0)}, Case{"Dremon", bytes(0, 0, 0)}, Case{"Pirel", bytes(255, 0, 178)},
          Case{"Selvia", bytes(151, 42, 238)}, Case{"Torvel", bytes(255, 139, 1)}, Case{"Holin", unchanged},
          Case{"", unchanged}}) {
        GameObject& plate = scene.createObject("Plate");
        Image& image = plate.addComponent<Image>();
        image.color = unchanged;
        Text& text = scene.createObject("Name", &plate.transform()).addComponent<Text>();
        text.text = c.name;
        // Linked before the first frame, the only one in which the name counts.
        plate.addComponent<setColor>().myText = &text;
        scene.birth();
        run(1);
        EXPECT_EQ(image.color, c.expected) << c.name;
        text.text = "Player";
        run(1);
        EXPECT_EQ(image.color, c.expected) << c.name << " then Player";
    }
}

TEST_F(SceneWidgets, CopyMaterialMakesTheSecondRendererShowChangesToTheFirst) {
    auto& h1 = scene.createObject("House").addComponent<MeshRenderer>();
    auto& h2 = scene.createObject("Roof").addComponent<MeshRenderer>();
    auto& copy = scene.createObject("Copier").addComponent<CopyMaterial>();
    copy.h1 = &h1;
    copy.h2 = &h2;
    scene.birth();
    h1.material().color = {1, 0, 0, 1};
    EXPECT_NE(h2.material().color, h1.material().color); // not before its first frame
    run(1);
    // Changed after the copy and with no frame in between, so the roof can only show it if both
    // renderers use one material.
    h1.material().color = {0, 0, 1, 1};
    h1.material().mainTexture = makeTexture("BlueHouse");
    EXPECT_EQ(h2.material().color, (Color{0, 0, 1, 1}));
    EXPECT_EQ(h2.material().mainTexture->name, "BlueHouse");
}

TEST_F(SceneWidgets, MatchPositionFollowsTheFirstMemberOfTheLeadersCrowdAtItsOwnHeight) {
    GameObject& plate = scene.createObject("Plate");
    // The height of 5 differs from the members' 0, so a follow that copied y would show.
    plate.transform().setPosition({1, 5, 1});
    auto& follow = plate.addComponent<MatchPosition>();
    follow.master = &player->gameObject();
    follow.player = true;
    GameObject& first = scene.createObject("Member");
    first.transform().setPosition({3, 0, -4});
    GameObject& second = scene.createObject("Member");
    second.transform().setPosition({9, 0, 9});
    scene.birth();

    run(1); // the player's crowd is empty: stays
    EXPECT_EQ(plate.transform().position(), Vec3(1, 5, 1));
    // x and z come from the first member and y stays 5; the second member at (9, 0, 9) is ignored.
    player->totalCrowd = {&first, &second};
    run(1);
    EXPECT_EQ(plate.transform().position(), Vec3(3, 5, -4));

    // An opponent's crowd is its controller's; `player` says which to read.
    follow.master = &ai[2]->gameObject();
    follow.player = false;
    ai[2]->totalCrowd = {&second};
    run(1);
    EXPECT_EQ(plate.transform().position(), Vec3(9, 5, 9));
    follow.player = true; // no player crowd component on that leader: nothing
    // If the opponent's crowd were read in spite of the flag, the plate would jump to (3, 5, -4).
    ai[2]->totalCrowd = {&first};
    run(1);
    EXPECT_EQ(plate.transform().position(), Vec3(9, 5, 9));

    follow.player = false;
    // A null first entry means no move in that frame; the second entry is not tried instead.
    ai[2]->totalCrowd = {nullptr, &first};
    run(1);
    EXPECT_EQ(plate.transform().position(), Vec3(9, 5, 9));
    // A usable member is put back, so the hidden leader alone accounts for the plate staying.
    ai[2]->totalCrowd = {&first};
    ai[2]->gameObject().setActive(false);
    run(1);
    EXPECT_EQ(plate.transform().position(), Vec3(9, 5, 9));
}

TEST_F(SceneWidgets, LeadpositioningPutsTheMarkerOnTheSideOfTheHeading) {
    struct Case {
        float yaw;
        bool down, right, left, up;
        std::optional<Vec3> lead; // none: left where it was
    };
    const Vec3 start{7, 7, 7};
    // At 150 and 209 down is set together with a side, and the side decides: the lead goes to x 5
    // or -5, and to z -5 only when down stands alone, as at 180. Between 49 and 50 and between 310
    // and 311 there are gaps, where no flag is set and the lead keeps its place.
    for (const Case& c : {
             Case{150.0f, true, true, false, false, Vec3(5, 0, 0)},
             Case{209.0f, true, false, true, false, Vec3(-5, 0, 0)},
             Case{180.0f, true, false, false, false, Vec3(0, 0, -5)},
             Case{90.0f, false, true, false, false, Vec3(5, 0, 0)},
             Case{50.0f, false, true, false, false, Vec3(5, 0, 0)},
             Case{260.0f, false, false, true, false, Vec3(-5, 0, 0)},
             Case{310.0f, false, false, true, false, Vec3(-5, 0, 0)},
             Case{311.0f, false, false, false, true, Vec3(0, 0, 5)},
             Case{0.0f, false, false, false, true, Vec3(0, 0, 5)},
             Case{49.0f, false, false, false, true, Vec3(0, 0, 5)},
             Case{49.5f, false, false, false, false, std::nullopt},
             Case{310.5f, false, false, false, false, std::nullopt},
         }) {
        // A fresh heading and lead for each case, so no flag or position carries over from the one
        // before.
        GameObject& heading = scene.createObject("Heading");
        heading.transform().setLocalRotation(glm::angleAxis(glm::radians(c.yaw), Vec3(0, 1, 0)));
        GameObject& lead = scene.createObject("Lead", &heading.transform());
        lead.transform().setLocalPosition(start);
        auto& place = heading.addComponent<Leadpositioning>();
        place.lead = &lead;
        scene.birth();
        run(1);
        // The yaw is recovered from a quaternion, so it needs a tolerance; a heading of 260 has to
        // read as 260 and not as -100.
        EXPECT_NEAR(place.rot, c.yaw, 1e-3) << c.yaw;
        EXPECT_EQ(place.down, c.down) << c.yaw;
        EXPECT_EQ(place.right, c.right) << c.yaw;
        EXPECT_EQ(place.left, c.left) << c.yaw;
        EXPECT_EQ(place.up, c.up) << c.yaw;
        // The position is local to the heading, and a move replaces all three coordinates, y
        // included.
        EXPECT_EQ(lead.transform().localPosition(), c.lead.value_or(start)) << c.yaw;
    }
}

TEST_F(SceneWidgets, TestPhysicPushesItsBodyForwardEveryStepSomethingStaysInside) {
    PhysicsWorld::of(scene);
    // The physics step equals the frame time, so ten frames give about ten steps.
    scene.setFixedDeltaTime(kFrame);
    GameObject& pad = scene.createObject("Pad");
    pad.transform().setRotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0))); // forward is +x
    // Large enough that the visitor stays inside while the pad gathers speed: gaining 5 per step,
    // it moves less than ten units in ten frames.
    pad.addComponent<SphereCollider>().radius = 1000.0f;
    pad.getComponent<SphereCollider>()->isTrigger = true;
    auto& body = pad.addComponent<Rigidbody>();
    pad.addComponent<TestPhysic>();
    scene.createObject("Visitor").addComponent<SphereCollider>();
    scene.birth();
    run(10);
    // The widget logs one line for each push, so the expected speed follows the pushes made and
    // not an assumed step count.
    const std::size_t pushes = ctx->log.count("test");
    EXPECT_GE(pushes, 8u); // the first contact is an enter, not a stay
    // Each push adds 5 along the pad's forward direction: nine pushes give 45.
    EXPECT_NEAR(body.velocity.x, 5.0f * static_cast<float>(pushes), 1e-3);
    EXPECT_NEAR(body.velocity.z, 0.0f, 1e-4);
}
