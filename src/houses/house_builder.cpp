/*
 * Assembles a level's houses from plain data: scene objects, colliders, renderers and the capture
 * components that drive them. houseKit first gathers what the houses have in common, then
 * buildHouses passes that kit to the two builders, one per kind of house. Each builder makes a
 * root through houseRoot, hangs its parts below it and stores pointers to them in the capture
 * components, so the wiring is complete when the builder returns. addHouseFootprints works apart
 * from the scene, from the same house data, and feeds the navigation build.
 */
#include "houses/house_builder.h"

#include "houses/enemy_capture.h"
#include "houses/player_capture.h"
#include "houses/spawn_for_player.h"
#include "hud/radial_bar.h"
#include "platform/anim/animator.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_obstacle.h"
#include "platform/physics/collider.h"
#include "platform/render_model/renderers.h"
#include "platform/render_model/visual_effect.h"
#include "platform/ui/ui.h"
#include "player/player_behaviour.h"
#include "rules/teams.h"

namespace throng {

namespace {

constexpr Color kHouseGrey{0.62f, 0.62f, 0.62f, 1.0f};

// The new object takes the parent's layer as it stands at this moment, so a parent needs its layer
// before its first child; a later change is not passed down here. `at` is relative to the parent.
GameObject& child(Scene& scene, GameObject& parent, const char* name, bool active = true,
                  const Vec3& at = Vec3(0.0f)) {
    GameObject& go = scene.createObject(name, &parent.transform());
    go.setLayer(parent.layer());
    go.transform().setLocalPosition(at);
    go.setActive(active);
    return go;
}

MeshRenderer& painted(GameObject& go, const TextureRef& texture) {
    auto& r = go.addComponent<MeshRenderer>();
    r.material().mainTexture = texture;
    return r;
}

// The root of a house: its place, its layer, the material whose colour tells the owner, the
// animation controller, and the static body (solid footprint, capsule, navigation obstacle).
GameObject& houseRoot(Scene& scene, const std::string& name, const Vec3& position, const Vec3& footprint,
                      int layer) {
    GameObject& root = scene.createObject(name);
    root.setLayer(layer);
    root.transform().setPosition(position);
    root.addComponent<MeshRenderer>(); // white: nobody's colour
    root.addComponent<Animator>();
    // The box is centred half its height up, so it stands on the root's origin instead of
    // straddling it: a footprint 3 high gets its centre at 1.5 and spans 0 to 3.
    auto& solid = root.addComponent<BoxCollider>();
    solid.size = footprint;
    solid.center = Vec3(0.0f, footprint.y * 0.5f, 0.0f);
    return root;
}

CapsuleCollider& capsule(GameObject& root, float radius, float height) {
    auto& c = root.addComponent<CapsuleCollider>();
    c.radius = radius;
    c.height = height;
    c.center = Vec3(0.0f, height * 0.5f, 0.0f);
    return c;
}

// Plain pointers to parts that live in the scene, bundled so that a builder can hand one clock to
// more than one component.
struct Clock {
    GameObject* object;
    RadialBar* bar;
    Image* main;
    Image* second;
};

// The clock above a house, hidden until a capture: its radial bar draws into its two images.
Clock clockAbove(Scene& scene, GameObject& root, float height) {
    // Only the clock object is switched off; its images are created active, so activating this one
    // object reveals both. For a house 3 high it hangs at 4.5.
    GameObject& clock = child(scene, root, "CaptureClock", false, Vec3(0.0f, height + 1.5f, 0.0f));
    auto& bar = clock.addComponent<RadialBar>();
    auto& main = child(scene, clock, "ClockColor").addComponent<Image>();
    auto& second = child(scene, clock, "HulaColor").addComponent<Image>();
    bar.fill = &main;
    bar.hulaFill = &second;
    return {&clock, &bar, &main, &second};
}

} // namespace

// The player's textures are read once, here, so the player component must already hold them when
// this is called; a texture assigned to it afterwards does not reach the kit.
HouseKit houseKit(const HouseListData& houses, std::span<const OpponentSetup> rivals,
                  const PlayerBehaviour& player, const Template& member) {
    HouseKit kit;
    kit.layer = houses.layer;
    kit.startingRates = houses.startingRates;
    kit.member = member;
    kit.blueHouse = player.blueHouse;
    kit.blueSelection = player.blueSelection;
    kit.blueChar = player.myTexture;
    kit.multiS1 = player.multiS1;
    kit.multiS2 = player.multiS2;
    kit.multiS3 = player.multiS3;
    kit.greyHouse = makeTexture("GreyHouse", kHouseGrey);
    kit.greySelection = makeTexture("GreySelection", kHouseGrey);
    kit.greyMulti1 = makeTexture("GreyMultiStorey1", kHouseGrey);
    kit.greyMulti2 = makeTexture("GreyMultiStorey2", kHouseGrey);
    kit.greyMulti3 = makeTexture("GreyMultiStorey3", kHouseGrey);
    // emplace keeps the first entry for a tag, so if two rivals share one, the earlier rival's
    // colour stays.
    for (const OpponentSetup& o : rivals)
        kit.teamBodies.emplace(o.tag, makeTexture(o.tag + "Body", o.color.toColor()));
    return kit;
}

void addHouseFootprints(const HouseListData& houses, NavBuildInput& nav) {
    auto cut = [&nav](const Vec3& at, const Vec3& size) {
        // An obstacle is given as centre and half extents. A 2.4 by 3 by 2.4 footprint placed at
        // height 0 becomes centre height 1.5 with halves 1.2, 1.5 and 1.2.
        nav.obstacles.push_back({at + Vec3(0.0f, size.y * 0.5f, 0.0f), size * 0.5f});
    };
    for (const CheckpointHouseData& h : houses.checkpoints) cut(h.position, h.footprint);
    for (const SpawnPointHouseData& h : houses.spawnPoints) cut(h.position, h.footprint);
}

GameObject& buildCheckpointHouse(Scene& scene, const CheckpointHouseData& data, const HouseKit& kit,
                                 const std::string& name) {
    GameObject& root = houseRoot(scene, name, data.position, data.footprint, kit.layer);
    root.setTag(kCheckPoints);
    capsule(root, data.radius, data.footprint.y);
    root.addComponent<NavMeshObstacle>().radius = data.radius;
    // Both components are added before either is filled in, because each ends up pointing at the
    // other. The references are kept while more components and children are created, so this
    // relies on components staying at their address.
    auto& player = root.addComponent<PlayerCapture>();
    auto& enemy = root.addComponent<EnemyCapture>();

    // All three models start inactive, so the house shows none of them until one is activated
    // after building.
    GameObject& single = child(scene, root, "HouseSingle", false);
    GameObject& twin = child(scene, root, "HouseDouble", false);
    GameObject& triple = child(scene, root, "HouseTriple", false);
    player.houseSingle = &single;
    player.houseDoubble = &twin;
    player.houseTripple = &triple;
    player.house1 = &painted(single, kit.greyHouse);
    player.house2 = &painted(twin, kit.greyHouse);
    // The storeys are active under an inactive parent, so switching the triple model on shows them
    // together. The two parts of the second storey use the same texture.
    player.mrS1 = &painted(child(scene, triple, "Storey1"), kit.greyMulti1);
    player.mrS2 = &painted(child(scene, triple, "Storey2"), kit.greyMulti2);
    player.mrS2b = &painted(child(scene, triple, "Storey2b"), kit.greyMulti2);
    player.mrS3 = &painted(child(scene, triple, "Storey3"), kit.greyMulti3);
    player.selectionGround = &painted(child(scene, root, "SelectionGround"), kit.greySelection);

    const Clock clock = clockAbove(scene, root, data.footprint.y);
    // In front of the house along its local z, 1.5 beyond the face of the solid box: a footprint
    // 2.4 deep gives 1.2 + 1.5 = 2.7, so what appears there starts outside the walls.
    GameObject& spawnPoint =
        child(scene, root, "SpawnPoint", true, Vec3(0.0f, 0.0f, data.footprint.z * 0.5f + 1.5f));
    GameObject& cloud = child(scene, root, "CloudEffect", false);
    cloud.addComponent<VisualEffect>(VisualEffect::Kind::Cloud);

    player.indistance = data.captureRadius;
    player.bar = clock.bar;
    player.captureClock = clock.object;
    player.cloudEffect = &cloud;
    player.spawnPoint = &spawnPoint;
    player.clockColor = clock.main;
    player.hulaColor = clock.second;
    // Finds the Animator that houseRoot added.
    player.houseAnim = root.getComponent<Animator>();
    player.enemyStats = &enemy;
    player.oneStoryHouse = kit.startingRates.oneStorey;
    player.twoStoryHouse = kit.startingRates.twoStorey;
    player.threeStoryHouse = kit.startingRates.threeStorey;

    // The same clock and spawn point as the player's side: both components drive one bar and one
    // pair of images, so a change made by either shows for both.
    enemy.captureClock = clock.object;
    enemy.spawnPoint = &spawnPoint;
    enemy.clockColor = clock.main;
    enemy.hulaColor = clock.second;
    enemy.bar = clock.bar;
    enemy.playerStats = &player;
    // Copied from the player component, so these lines must stay after its rates are set from the
    // kit.
    enemy.oneStoryHouse = player.oneStoryHouse;
    enemy.twoStoryHouse = player.twoStoryHouse;
    enemy.threeStoryHouse = player.threeStoryHouse;
    enemy.greyh = kit.greyHouse;
    enemy.greySelection = kit.greySelection;
    enemy.multiA = kit.greyMulti1;
    enemy.multiB = kit.greyMulti2;
    enemy.multiC = kit.greyMulti3;
    return root;
}

GameObject& buildSpawnPointHouse(Scene& scene, const SpawnPointHouseData& data, const HouseKit& kit,
                                 const std::string& name) {
    GameObject& root = houseRoot(scene, name, data.position, data.footprint, kit.layer);
    // A trigger reports overlaps without blocking, while the box from houseRoot stays solid inside
    // it. The centre is 1 above the origin, so a radius of 2.5 reaches about 2.29 at ground level
    // (the root of 6.25 - 1), still well outside a 2 by 2 footprint.
    auto& volume = root.addComponent<SphereCollider>();
    volume.isTrigger = true;
    volume.radius = data.triggerRadius;
    volume.center = Vec3(0.0f, 1.0f, 0.0f);
    auto& house = root.addComponent<SpawnForPlayer>();
    // Radii as a normal house; the model drawn at the first frame sets its own.
    house.bulidingColliders = &capsule(root, 0.7f, data.footprint.y);
    auto& obstacle = root.addComponent<NavMeshObstacle>();
    obstacle.radius = 0.7f;
    house.colliderNav = &obstacle;

    // Unlike a checkpoint's models, this body is visible from the start; the alternative models
    // below begin inactive.
    house.house = &painted(child(scene, root, "HouseBody"), kit.greyHouse);
    house.normalHouse = &child(scene, root, "NormalHouse", false);
    house.boxHouse = &child(scene, root, "BoxHouse", false);
    GameObject& multi = child(scene, root, "MultiStoryHouse", false);
    house.multiStoryHouse = &multi;
    house.mrS1 = &painted(child(scene, multi, "Storey1"), kit.greyMulti1);
    house.mrS2 = &painted(child(scene, multi, "Storey2"), kit.greyMulti2);
    house.mrS2b = &painted(child(scene, multi, "Storey2b"), kit.greyMulti2);
    house.mrS3 = &painted(child(scene, multi, "Storey3"), kit.greyMulti3);
    GameObject& tower = child(scene, root, "Tower", false);
    tower.addComponent<SpriteRenderer>();
    house.tower1 = &tower;
    // The two tower textures are made anew for each house, not taken from the kit.
    house.tower1Grey = makeTexture("TowerGrey", kHouseGrey);
    house.tower1Blue = makeTexture("TowerBlue", kPlayerColor);
    house.selectionGround = &painted(child(scene, root, "SelectionGround"), kit.greySelection);

    const Clock clock = clockAbove(scene, root, data.footprint.y);
    house.captureClock = clock.object;
    house.bar = clock.bar;
    house.clockColor = clock.main;
    house.hulaColor = clock.second;
    GameObject& cloud = child(scene, root, "CloudEffect", false);
    cloud.addComponent<VisualEffect>(VisualEffect::Kind::Cloud);
    house.cloudEffect = &cloud;
    // This component keeps the spawn point's transform, where the checkpoint components keep the
    // object itself.
    house.spawnPoint =
        &child(scene, root, "SpawnPoint", true, Vec3(0.0f, 0.0f, data.footprint.z * 0.5f + 1.5f)).transform();
    house.houseAnim = root.getComponent<Animator>();
    house.followerAi = kit.member;
    house.tagof = data.tagof;
    house.blueHouse = kit.blueHouse;
    house.blueSelection = kit.blueSelection;
    house.blueChar = kit.blueChar;
    house.multiS1 = kit.multiS1;
    house.multiS2 = kit.multiS2;
    house.multiS3 = kit.multiS3;
    house.greyHouse = kit.greyHouse;
    house.greySelection = kit.greySelection;
    house.greyMultiBulding1 = kit.greyMulti1;
    house.greyMultiBulding2 = kit.greyMulti2;
    house.greyMultiBulding3 = kit.greyMulti3;
    // A house whose tag matches no rival, an empty one included, keeps enemyChar at its default;
    // find leaves the shared kit unchanged.
    if (auto it = kit.teamBodies.find(data.tagof); it != kit.teamBodies.end()) house.enemyChar = it->second;
    return root;
}

void buildHouses(Scene& scene, const HouseListData& houses, const HouseKit& kit) {
    // Names follow list positions, so reordering or removing an entry renames the houses after it.
    for (std::size_t i = 0; i < houses.checkpoints.size(); ++i)
        buildCheckpointHouse(scene, houses.checkpoints[i], kit, "CheckPoint" + std::to_string(i));
    for (std::size_t i = 0; i < houses.spawnPoints.size(); ++i)
        buildSpawnPointHouse(scene, houses.spawnPoints[i], kit, "SpawnHouse" + std::to_string(i));
}

} // namespace throng
