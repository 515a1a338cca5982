#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/meshes.h"
#include "platform/render/scene_view.h"
#include "platform/render/walk.h"
#include "platform/render_model/draw_registry.h"
#include "platform/render_model/mesh_names.h"
#include "platform/render_model/renderers.h"
#include "platform/render_model/visual_effect.h"
#include "platform/ui/ui.h"

using namespace throng;
using namespace throng::render;

namespace {

constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kRed{1, 0, 0, 1};

const std::vector<Instance>& of(const FrameView& f, MeshKind k) {
    return f.instances[static_cast<std::size_t>(k)];
}

// A map with a leader and two members of its team, a house with a model, a bare obstacle,
// a house's two capture rings and a HUD canvas.
struct ViewScene : ::testing::Test {
    std::unique_ptr<Context> ctx = Context::inMemory();
    Scene scene{*ctx};
    Look look;
    SceneView view;
    GameObject* members[2]{};
    SkinnedMeshRenderer* skins[2]{};
    MeshRenderer* houseModel = nullptr;
    Image* rings[2]{};
    GameObject* effect = nullptr;

    GameObject& member(int i, Vec3 at) {
        GameObject& root = scene.createObject("Member");
        root.setTag("BlueTeam");
        root.transform().setPosition(at);
        GameObject& body = scene.createObject("Body", &root.transform());
        skins[i] = &body.addComponent<SkinnedMeshRenderer>();
        skins[i]->material().mainTexture = makeTexture("BlueBody", kBlue);
        return root;
    }

    void SetUp() override {
        look.cameraTarget = "Leader";
        look.leaders = {{"Leader", "BlueTeam", "B", kBlue}};
        scene.setLevel(0, [this](Scene& s) {
            PhysicsWorld::of(s).setMapBounds(Vec3(-10, 0, -10), Vec3(10, 0, 10));
            GameObject& leader = s.createObject("Leader");
            leader.transform().setPosition(Vec3(1, 0, 2));
            GameObject& plate = s.createObject("NamePlate", &leader.transform());
            plate.transform().setLocalPosition(Vec3(0, 3, 0));
            plate.addComponent<Image>().color = kBlue;
            s.createObject("Name", &plate.transform()).addComponent<Text>().text = "Blue";
            s.createObject("Count", &plate.transform()).addComponent<MeshText>().text = "02";
            members[0] = &member(0, Vec3(3, 0, 0));
            members[1] = &member(1, Vec3(-3, 0, 0));
            effect = &s.createObject("ConvertEffect", &members[0]->transform());
            effect->addComponent<VisualEffect>(VisualEffect::Kind::Burst);
            effect->setActive(false);

            GameObject& house = s.createObject("House");
            house.transform().setPosition(Vec3(5, 0, 5));
            house.addComponent<MeshRenderer>().material().color = kBlue; // the owner's colour, not a model
            auto& body = house.addComponent<BoxCollider>();
            body.size = Vec3(6, 4, 6);
            body.center = Vec3(0, 2, 0);
            GameObject& model = s.createObject("Model", &house.transform());
            houseModel = &model.addComponent<MeshRenderer>();
            houseModel->mesh = mesh_names::kTwoStorey;
            houseModel->material().color = kRed;
            GameObject& clock = s.createObject("Clock", &house.transform());
            clock.addComponent<Canvas>(); // a canvas on a house stands in the world
            for (int i = 0; i < 2; ++i) {
                rings[i] = &s.createObject("Ring", &clock.transform()).addComponent<Image>();
                rings[i]->setFillAmount(0.25f * float(i + 1));
            }

            GameObject& rock = s.createObject("Rock");
            rock.transform().setPosition(Vec3(-5, 1, -5));
            rock.addComponent<BoxCollider>().size = Vec3(2, 2, 2);

            GameObject& canvas = s.createObject("Canvas");
            canvas.addComponent<Canvas>();
            s.createObject("HudIcon", &canvas.transform()).addComponent<Image>();
        });
        scene.loadNow(0);
        scene.tick(1.0f / 60.0f);
    }
};

TEST_F(ViewScene, DrawsWhatIsShownAndNothingElse) {
    const FrameView& f = view.gather(scene, look);
    ASSERT_TRUE(f.ground);
    EXPECT_EQ(f.ground->second, Vec3(10, 0, 10));
    ASSERT_TRUE(f.focus);
    EXPECT_EQ(*f.focus, Vec3(1, 0, 2));
    // Two members and the leader, who has no renderer of its own: drawn larger in its colour.
    ASSERT_EQ(f.figureCount(), 3u);
    const Instance& leader = of(f, MeshKind::Figure).back();
    EXPECT_FLOAT_EQ(leader.scale.x, look.leaderScale);
    EXPECT_EQ(leader.color, glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(of(f, MeshKind::Figure)[0].color, glm::vec4(0, 0, 1, 1)); // the texture's tint
    // The house model takes its footprint from the house's box; the box itself isn't drawn
    // again, while the bare rock is drawn as its box.
    ASSERT_EQ(of(f, MeshKind::TwoStorey).size(), 1u);
    EXPECT_FLOAT_EQ(of(f, MeshKind::TwoStorey)[0].scale.x, 6.0f);
    EXPECT_FLOAT_EQ(of(f, MeshKind::TwoStorey)[0].placeYaw.y, 0.0f); // standing on the ground
    EXPECT_EQ(of(f, MeshKind::TwoStorey)[0].color, glm::vec4(1, 0, 0, 1));
    ASSERT_EQ(of(f, MeshKind::Block).size(), 1u);
    EXPECT_EQ(glm::vec3(of(f, MeshKind::Block)[0].placeYaw), glm::vec3(-5, 1, -5));
    // The house's rings stand in the world, nested; the screen canvas's image belongs to the HUD.
    ASSERT_EQ(f.rings.size(), 2u);
    EXPECT_FLOAT_EQ(f.rings[1].fill, 0.5f);
    EXPECT_EQ(f.rings[1].nesting, 1);
    // The leader's name plate: its image with its texts on it, not a ring and two labels.
    ASSERT_EQ(f.plates.size(), 1u);
    EXPECT_EQ(f.plates[0].text, "Blue 02");
    EXPECT_EQ(f.plates[0].at, Vec3(1, 3, 2));
    EXPECT_TRUE(f.labels.empty());
}

// The registry draws exactly what is shown: each change below leaves the members drawn as listed.
TEST_F(ViewScene, DrawsExactlyTheMembersShownInTheirColours) {
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<glm::vec4> colors; // of the members drawn, leader left out, reddest first
    };
    const glm::vec4 blue(0, 0, 1, 1), red(1, 0, 0, 1);
    const Case cases[] = {
        {"nothing changed", [] {}, {blue, blue}},
        {"renderer switched off", [&] { skins[0]->setEnabled(false); }, {blue}},
        {"member taken out of play", [&] { members[0]->setActive(false); }, {blue}},
        {"body object hidden", [&] { skins[0]->gameObject().setActive(false); }, {blue}},
        {"member destroyed, before the frame's end", [&] { scene.destroy(*members[1]); }, {blue}},
        {"member destroyed",
         [&] {
             scene.destroy(*members[1]);
             scene.tick(1.0f / 60.0f);
         },
         {blue}},
        {"member won over by red",
         [&] { skins[1]->material().mainTexture = makeTexture("RedBody", kRed); },
         {red, blue}},
        {"renderer off and on again",
         [&] {
             skins[0]->setEnabled(false);
             skins[0]->setEnabled(true);
         },
         {blue, blue}},
    };
    for (const Case& c : cases) {
        SetUp(); // a fresh level
        view.gather(scene, look);
        c.change();
        const FrameView& f = view.gather(scene, look);
        std::vector<glm::vec4> drawn;
        for (const Instance& i : of(f, MeshKind::Figure))
            if (i.scale.x == 1.0f) drawn.push_back(i.color);
        std::sort(drawn.begin(), drawn.end(),
                  [](const glm::vec4& a, const glm::vec4& b) { return a.r > b.r; });
        EXPECT_EQ(drawn, c.colors) << c.what;
    }
}

// The HUD reads its canvases from the registry: exactly those in play and switched on.
TEST_F(ViewScene, TheRegistryHoldsExactlyTheCanvasesShown) {
    struct Case {
        const char* what;
        std::function<void(GameObject& screen, GameObject& clock)> change;
        std::vector<std::string> canvases; // by object name, sorted
    };
    const Case cases[] = {
        {"nothing changed", [](GameObject&, GameObject&) {}, {"Canvas", "Clock"}},
        {"canvas switched off",
         [](GameObject& screen, GameObject&) { screen.getComponent<Canvas>()->setEnabled(false); },
         {"Clock"}},
        {"canvas hidden", [](GameObject& screen, GameObject&) { screen.setActive(false); }, {"Clock"}},
        {"its house taken out of play",
         [](GameObject&, GameObject& clock) { clock.transform().parent()->gameObject().setActive(false); },
         {"Canvas"}},
        {"canvas destroyed",
         [this](GameObject& screen, GameObject&) {
             scene.destroy(screen);
             scene.tick(1.0f / 60.0f);
         },
         {"Clock"}},
        {"hidden and shown again",
         [](GameObject& screen, GameObject&) {
             screen.setActive(false);
             screen.setActive(true);
         },
         {"Canvas", "Clock"}},
    };
    for (const Case& c : cases) {
        SetUp(); // a fresh level
        c.change(*scene.find("Canvas"), *scene.find("Clock"));
        std::vector<std::string> names;
        for (const Canvas* canvas : DrawRegistry::find(scene)->canvases())
            names.push_back(canvas->gameObject().name());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.canvases) << c.what;
    }
}

// A figure asked to be cheap is still drawn, marked for the far model; the others are not.
TEST_F(ViewScene, ACheapFigureIsDrawnAndMarkedForTheFarModel) {
    skins[1]->lowDetail = true;
    const FrameView& f = view.gather(scene, look);
    std::vector<float> marks;
    for (const Instance& i : of(f, MeshKind::Figure)) marks.push_back(i.walk.w);
    EXPECT_EQ(marks, (std::vector<float>{0.0f, 1.0f, 0.0f})); // the two members, then the leader
}

TEST_F(ViewScene, AWonOverMemberFlashesThenSettles) {
    view.gather(scene, look);
    skins[1]->material().mainTexture = makeTexture("RedBody", kRed);
    scene.tick(1.0f / 60.0f);
    auto flashOf = [&] {
        for (const Instance& i : of(view.gather(scene, look), MeshKind::Figure))
            if (i.color == glm::vec4(1, 0, 0, 1)) return i.scale.w;
        return -1.0f;
    };
    EXPECT_FLOAT_EQ(flashOf(), 1.0f);
    for (int i = 0; i < 60; ++i) scene.tick(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(flashOf(), 0.0f);
}

TEST(Walk, StrideAndSwingFollowSpeedAndAStoppedFigureStands) {
    constexpr float dt = 1.0f / 60.0f;
    // Speed in units a second, held for two seconds.
    struct Case {
        float speed;
        float swingAtLeast, swingAtMost; // the largest leg swing seen, radians
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f},
        {1.0f, 0.1f, 0.25f},
        {walk::kFullSwingSpeed, walk::kMaxSwing * 0.95f, walk::kMaxSwing},
        {9.0f, walk::kMaxSwing * 0.95f, walk::kMaxSwing},
    };
    for (const Case& c : cases) {
        DrawState s;
        float widest = 0.0f, covered = 0.0f;
        const float phase0 = s.phase;
        for (int f = 0; f <= 120; ++f) {
            walk::advance(s, Vec3(c.speed * dt * float(f), 0, 0), 0.0f, dt);
            widest = std::max(widest, std::abs(walk::limbSwing(s.speed, s.phase)));
            covered = c.speed * dt * float(f);
        }
        EXPECT_NEAR(s.speed, c.speed, 0.05f) << c.speed;
        EXPECT_GE(widest, c.swingAtLeast) << c.speed;
        EXPECT_LE(widest, c.swingAtMost + 1e-5f) << c.speed;
        // A stride a kStride of ground, whatever the speed.
        const float strides = covered / walk::kStride;
        EXPECT_NEAR(std::fmod(phase0 + strides * 2.0f * float(M_PI), 2.0f * float(M_PI)), s.phase, 1e-2f)
            << c.speed;
    }
    // Running, then stopping: the figure comes to stand straight, without bobbing.
    DrawState s;
    for (int f = 0; f <= 60; ++f) walk::advance(s, Vec3(5.0f * dt * float(f), 0, 0), 0.0f, dt);
    for (int f = 0; f < 60; ++f) walk::advance(s, s.at, 0.0f, dt);
    EXPECT_EQ(s.speed, 0.0f);
    EXPECT_EQ(walk::limbSwing(s.speed, s.phase), 0.0f);
    EXPECT_EQ(walk::bob(s.speed, s.phase), 0.0f);
    // Turning while running leans into the turn (left turn: positive yaw rate); a paused frame
    // changes nothing.
    DrawState turning;
    for (int f = 0; f <= 60; ++f) {
        const float yaw = 1.5f * dt * float(f);
        walk::advance(turning, Vec3(std::sin(yaw), 0, std::cos(yaw)) * (4.0f * dt * float(f)), yaw, dt);
    }
    EXPECT_GT(turning.lean, 0.05f);
    const DrawState before = turning;
    walk::advance(turning, Vec3(100, 0, 0), 3.0f, 0.0f);
    EXPECT_EQ(turning.phase, before.phase);
    EXPECT_EQ(turning.at, before.at);
}

TEST(CrowdScale, LeadersGrowWithTheirCrowdWithinBounds) {
    EXPECT_EQ(crowdScale(0), 1.0f);
    EXPECT_EQ(crowdScale(10), 1.0f);
    EXPECT_GT(crowdScale(40), crowdScale(20));
    EXPECT_EQ(crowdScale(100000), 2.0f);
}

TEST_F(ViewScene, AnEffectBurstsFromTheMomentItIsShown) {
    EXPECT_TRUE(view.gather(scene, look).effects.empty());
    effect->setActive(true);
    ASSERT_EQ(view.gather(scene, look).effects.size(), 1u);
    EXPECT_FLOAT_EQ(view.frame().effects[0].age, 0.0f);
    for (int i = 0; i < 30; ++i) scene.tick(1.0f / 60.0f);
    EXPECT_NEAR(view.gather(scene, look).effects[0].age, 0.5f, 1e-3f);
    effect->setActive(false);
    EXPECT_TRUE(view.gather(scene, look).effects.empty());
    effect->setActive(true); // shown again: a new burst
    EXPECT_FLOAT_EQ(view.gather(scene, look).effects[0].age, 0.0f);
}

// A house body's model follows which of its model-less siblings is shown, frame by frame.
TEST_F(ViewScene, AHouseBodyTakesTheModelOfTheSiblingShown) {
    GameObject& house = scene.createObject("SpawnHouse0");
    GameObject& box = scene.createObject("BoxHouse", &house.transform());
    GameObject& normal = scene.createObject("NormalHouse", &house.transform());
    normal.setActive(false);
    scene.createObject("HouseBody", &house.transform()).addComponent<MeshRenderer>();
    scene.tick(1.0f / 60.0f);
    EXPECT_EQ(of(view.gather(scene, look), MeshKind::BoxHouse).size(), 1u);
    box.setActive(false);
    normal.setActive(true);
    const FrameView& f = view.gather(scene, look);
    EXPECT_TRUE(of(f, MeshKind::BoxHouse).empty());
    EXPECT_EQ(of(f, MeshKind::NormalHouse).size(), 1u);
}

TEST(MeshFor, NamedMeshesFirstThenTheKindOfRendererThenNames) {
    auto ctx = Context::inMemory();
    Scene scene(*ctx);
    struct Case {
        const char* parent;  // "" for none
        const char* sibling; // a shown model-less sibling, "" for none
        const char* object;
        const char* mesh;
        int renderer; // 0 mesh, 1 skinned, 2 sprite
        std::optional<MeshKind> kind;
    };
    const Case cases[] = {
        {"", "", "Anything", mesh_names::kThreeStorey, 0, MeshKind::ThreeStorey},
        {"", "", "Anything", mesh_names::kMultiStorey, 1, MeshKind::MultiStorey},
        {"", "", "Anything", "NoSuchModel", 0, MeshKind::Block},
        {"", "", "Body", "", 1, MeshKind::Figure},
        {"", "", "Marker", "", 2, MeshKind::Disc},
        {"", "", "Tower", "", 2, MeshKind::Block},
        {"", "", "HouseSingle", "", 0, MeshKind::OneStorey},
        {"", "", "HouseDouble", "", 0, MeshKind::TwoStorey},
        {"", "", "houseTripple", "", 0, MeshKind::ThreeStorey},
        {"HouseTriple", "", "Storey2", "", 0, MeshKind::Block},
        {"", "", "SelectionGround", "", 0, MeshKind::Disc},
        {"SpawnHouse0", "BoxHouse", "HouseBody", "", 0, MeshKind::BoxHouse},
        {"SpawnHouse1", "NormalHouse", "HouseBody", "", 0, MeshKind::NormalHouse},
        {"SpawnHouse2", "MultiStoryHouse", "HouseBody", "", 0, std::nullopt}, // its storeys are the model
        {"", "", "Crate", "", 0, MeshKind::Block},
    };
    for (const Case& c : cases) {
        Transform* parent = *c.parent ? &scene.createObject(c.parent).transform() : nullptr;
        if (*c.sibling) scene.createObject(c.sibling, parent);
        GameObject& go = scene.createObject(c.object, parent);
        Renderer* r = c.renderer == 0   ? static_cast<Renderer*>(&go.addComponent<MeshRenderer>())
                      : c.renderer == 1 ? static_cast<Renderer*>(&go.addComponent<SkinnedMeshRenderer>())
                                        : static_cast<Renderer*>(&go.addComponent<SpriteRenderer>());
        r->mesh = c.mesh;
        EXPECT_EQ(meshFor(*r, go), c.kind) << c.parent << "/" << c.object << " " << c.mesh;
    }
    // A renderer with renderers below it holds their owner's colour and is no model itself.
    GameObject& root = scene.createObject("CheckPoint0");
    auto& owner = root.addComponent<MeshRenderer>();
    scene.createObject("HouseSingle", &root.transform()).addComponent<MeshRenderer>();
    EXPECT_EQ(meshFor(owner, root), std::nullopt);
}

TEST(Meshes, FiguresStayCheapAndEveryModelIsWellFormed) {
    EXPECT_LE(triangleCount(buildMesh(MeshKind::Figure)), 52u); // what llvmpipe can draw by thousands
    EXPECT_LE(triangleCount(buildMesh(MeshKind::FigureFar)), 12u);
    for (std::size_t k = 0; k < kMeshCount; ++k) {
        const Mesh m = buildMesh(static_cast<MeshKind>(k));
        ASSERT_FALSE(m.empty()) << k;
        EXPECT_EQ(m.size() % 3, 0u) << k;
        for (const Vertex& v : m) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f) << k;
    }
}

// The window culls faces turned away and lights faces by their normals, so every face of a
// solid must turn outwards: a piece (triangles joined by shared corners) that is convex has
// each face's normal pointing away from its middle, and a flat piece faces up. The crown's
// band is drawn from both sides and is left out.
TEST(Meshes, EveryFaceTurnsOutwards) {
    for (std::size_t k = 0; k < kMeshCount; ++k) {
        if (static_cast<MeshKind>(k) == MeshKind::Crown) continue;
        const Mesh m = buildMesh(static_cast<MeshKind>(k));
        const std::size_t n = m.size() / 3;
        std::vector<std::size_t> piece(n);
        for (std::size_t t = 0; t < n; ++t) piece[t] = t;
        auto root = [&](std::size_t t) {
            while (piece[t] != t) t = piece[t] = piece[piece[t]];
            return t;
        };
        for (std::size_t a = 0; a < n; ++a)
            for (std::size_t b = a + 1; b < n; ++b)
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        if (m[a * 3 + i].position == m[b * 3 + j].position) piece[root(b)] = root(a);
        std::vector<Vec3> middle(n, Vec3(0.0f));
        std::vector<float> corners(n, 0.0f);
        for (std::size_t t = 0; t < n; ++t)
            for (int i = 0; i < 3; ++i) {
                middle[root(t)] += m[t * 3 + i].position;
                corners[root(t)] += 1.0f;
            }
        for (std::size_t t = 0; t < n; ++t) {
            const Vec3 centre = middle[root(t)] / corners[root(t)];
            const Vec3 face = (m[t * 3].position + m[t * 3 + 1].position + m[t * 3 + 2].position) / 3.0f;
            const Vec3 normal = m[t * 3].normal;
            const Vec3 wound = glm::cross(m[t * 3 + 1].position - m[t * 3].position,
                                          m[t * 3 + 2].position - m[t * 3].position);
            EXPECT_GT(glm::dot(wound, normal), 0.0f) << "mesh " << k << " triangle " << t;
            if (glm::length(face - centre) < 1e-4f || std::abs(glm::dot(normal, face - centre)) < 1e-5f)
                EXPECT_GT(normal.y, 0.99f) << "mesh " << k << " triangle " << t << " is flat and faces down";
            else
                EXPECT_GT(glm::dot(normal, face - centre), 0.0f) << "mesh " << k << " triangle " << t;
        }
    }
}

} // namespace
