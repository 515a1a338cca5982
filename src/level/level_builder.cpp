/*
 * Turns a parsed LevelData into the scene's objects and wires their components together by
 * pointer. buildLevel runs the whole build: ground, physics and navigation first, then the
 * screens, the player's leader with its crowd and upgrade panel, the houses, the clock, the match
 * manager, the rivals and last the HUD. Later steps take the addresses of earlier objects, so the
 * order of the calls matters. The start button reaches the manager, and the upgrade buttons the
 * player's crowd, through a Ref tested at each click.
 */
#include "level/level_builder.h"

#include <algorithm>

#include "crowd/member_template.h"
#include "houses/house_builder.h"
#include "hud/hud_builder.h"
#include "platform/anim/animator.h"
#include "platform/input/joystick.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render_model/texture.h"
#include "platform/render_model/visual_effect.h"
#include "world/spawn_manger.h"

#include "match/counter.h"
#include "match/fb_intergration.h"
#include "match/game_manager.h"
#include "opponents/ai.h"
#include "opponents/opponent_builder.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"
#include "player/joystick_player_example.h"
#include "player/player_behaviour.h"
#include "rules/teams.h"

namespace throng {

namespace {

GameObject& makeUi(Scene& scene, const char* name, bool active, Transform* parent = nullptr) {
    GameObject& go = scene.createObject(name, parent);
    go.setActive(active);
    return go;
}

} // namespace

void buildGround(Scene& scene, const LevelData& level) {
    PhysicsWorld& physics = PhysicsWorld::of(scene);
    physics.setMapBounds(level.mapMin, level.mapMax);
    // Grid cells as wide as a member's contact sphere: members are then the grid's small
    // colliders, not the slow path kept for houses.
    physics.setGridCellSize(2.0f * level.member.triggerRadius);
    for (const LayerRule& rule : level.layerRules) physics.setLayerCollision(rule.a, rule.b, rule.collide);

    NavBuildInput nav;
    nav.groundMin = level.mapMin;
    nav.groundMax = level.mapMax;
    nav.agentRadius = level.member.agentRadius;
    for (std::size_t i = 0; i < level.obstacles.size(); ++i) {
        const ObstacleData& o = level.obstacles[i];
        GameObject& box = scene.createObject("Obstacle" + std::to_string(i));
        box.transform().setPosition(o.center);
        box.addComponent<BoxCollider>().size = o.size;
        // The collider got the full size; the navigation input takes half of it, measured from the
        // centre. A box 4 wide and 2 deep goes in as 2 and 1.
        nav.obstacles.push_back({o.center, o.size * 0.5f});
    }
    addHouseFootprints(level.houses, nav);
    // Crowds on a level without a mesh never move: that level cannot be played.
    NavMeshWorld& world = NavMeshWorld::of(scene);
    if (!world.build(nav))
        throw LevelError(level.source + ": the navigation mesh cannot be built: " + world.buildError());
}

void buildUpgradePanel(Scene& scene, PlayerBehaviour& crowd, Transform& canvas) {
    GameObject& panel = scene.createObject("UpgradePanel", &canvas);
    // Captures by reference, which holds because it is called only inside this function. The click
    // handlers below outlive the function and capture a Ref by value instead.
    auto text = [&](const char* name) -> Text* {
        return &scene.createObject(name, &panel.transform()).addComponent<Text>();
    };
    crowd.cointext = text("CoinText");
    crowd.upgradText = text("UpgradePrice");
    crowd.upgrad2Text = text("HouseUpgradePrice");
    crowd.CrowdText = text("CrowdText");
    crowd.HouseLevelTxt = text("HouseLevelText");
    crowd.upgradeCoinUi = &scene.createObject("UpgradeCoinUi", &panel.transform());
    crowd.upgrade2CoinUi = &scene.createObject("Upgrade2CoinUi", &panel.transform());
    crowd.noCoin = &makeUi(scene, "NoCoin", false, &panel.transform());
    crowd.noCoin2 = &makeUi(scene, "NoCoin2", false, &panel.transform());
    // Both click handlers copy this Ref and test it before the call, so a click does nothing when
    // it leads to no crowd.
    Ref<PlayerBehaviour> buyer(&crowd);
    scene.createObject(level_objects::kUpgradeCrowdButton, &panel.transform())
        .addComponent<Button>()
        .onClick.push_back([buyer] {
            if (buyer) buyer->UpGrade();
        });
    scene.createObject(level_objects::kUpgradeHouseButton, &panel.transform())
        .addComponent<Button>()
        .onClick.push_back([buyer] {
            if (buyer) buyer->UpGrade2();
        });
}

BuiltLevel buildLevel(Scene& scene, const LevelData& level) {
    using namespace level_objects;

    buildGround(scene, level);
    GameObject& spawnerObject = scene.createObject(kSpawnManger);
    // The member template is made once here. The houses below read it back from the spawner, so
    // both work from the same one.
    spawnerObject.addComponent<SpawnManger>().enemyPrefab = memberTemplate(level.member);

    // The level-event reporter keeps itself alive across loads; a copy in every level is
    // what lets any level be the first one played.
    scene.createObject("FB_Intergration").addComponent<FB_Intergration>();

    // Screens. The clock's display starts hidden: its countdown starts when the match is released.
    GameObject& canvas = scene.createObject("HudCanvas");
    Canvas& hudCanvas = canvas.addComponent<Canvas>();
    GameObject& startingUi = makeUi(scene, kStartingUi, true, &canvas.transform());
    GameObject& inGameUi = makeUi(scene, kInGameUi, false, &canvas.transform());
    // The leaderboard is active in itself but hangs under the inactive in-game screen, so it needs
    // no switch of its own when that screen is turned on.
    GameObject& leaderboard = makeUi(scene, kLeaderboard, true, &inGameUi.transform());
    GameObject& pointsTable = makeUi(scene, kPointsTable, false, &canvas.transform());
    GameObject& clockObject = makeUi(scene, kMatchClock, false, &canvas.transform());
    Text& clockText = scene.createObject("CountTime", &clockObject.transform()).addComponent<Text>();
    clockText.text = std::to_string(level.matchSeconds);

    // The player's leader; its movement stays off until the match is released.
    GameObject& player = scene.createObject(kOurPlayer);
    player.setTag(kPTeamMaster);
    player.transform().setPosition(level.playerPosition);
    // The leader's own body: spawn-point houses see it walk in and out of their volumes.
    player.setLayer(level.houses.leaderLayer);
    auto& controller = player.addComponent<CharacterController>();
    auto& body = player.addComponent<CapsuleCollider>();
    body.radius = controller.radius;
    body.height = controller.height;
    // The capsule copies the controller's size, and its centre is raised by half the height so
    // that its foot sits at the object's origin. A height of 2 puts the centre at y = 1.
    body.center = Vec3(0.0f, controller.height * 0.5f, 0.0f);
    auto& movement = player.addComponent<JoystickPlayerExample>();
    movement.setEnabled(false);
    auto& crowd = player.addComponent<PlayerBehaviour>();
    GameObject& crown = scene.createObject("Crown", &player.transform());
    crown.addComponent<VisualEffect>(VisualEffect::Kind::Crown);
    crown.transform().setLocalPosition(Vec3(0, 2.6f, 0));
    GameObject& dummy = scene.createObject("Dummy", &player.transform());
    auto& stick = scene.createObject(kJoystick).addComponent<VirtualJoystick>();
    movement.speed = level.playerSpeed;
    movement.variableJoystick = &stick;
    movement.characterCtrl = &controller;
    movement.playerControl = &crowd;
    movement.crown = &crown;
    for (GameObject* slot : makeFormationSlots(scene, player, level.playerSlots, level.slotSpacing))
        crowd.followerTarget.push_back(slot);
    crowd.myTexture = makeTexture("PlayerBody", kPlayerColor);
    crowd.blueHouse = makeTexture("BlueHouse", kPlayerColor);
    crowd.blueSelection = makeTexture("BlueSelection", kPlayerColor);
    crowd.multiS1 = makeTexture("BlueMultiStorey1", kPlayerColor);
    crowd.multiS2 = makeTexture("BlueMultiStorey2", kPlayerColor);
    crowd.multiS3 = makeTexture("BlueMultiStorey3", kPlayerColor);
    crowd.crown = &crown;
    crowd.dummy = &dummy;
    crowd.pAnim = &player.addComponent<Animator>();
    crowd.leadSpeed = &movement;
    crowd.PlayerTeamLayer = level.playerLayer;
    crowd.crowdDetail = level.crowdDetail;
    // The upgrades are bought on the starting screen and leave with it.
    buildUpgradePanel(scene, crowd, startingUi.transform());
    // The kit takes the crowd itself, so the houses are built after its textures, layer and detail
    // are filled in. The rivals do not exist yet: their part comes from level.opponents, as data.
    buildHouses(scene, level.houses,
                houseKit(level.houses, level.opponents, crowd,
                         spawnerObject.getComponent<SpawnManger>()->enemyPrefab));

    Counter& clock = clockObject.addComponent<Counter>();
    clock.countTime = &clockText;
    clock._myTime = level.matchSeconds;
    clock.pointsTable = &pointsTable;
    clock.inGameScore = &leaderboard;
    clock.player = &player;
    crowd.finsher = &clock;

    GameObject& managerObject = scene.createObject(kGameManager);
    GameManager& manager = managerObject.addComponent<GameManager>();
    // The button is wired before the manager's fields below are set. That works because the
    // handler runs only on a click, after the build has filled them.
    Ref<GameManager> starter(&manager);
    scene.createObject(kStartButton, &startingUi.transform())
        .addComponent<Button>()
        .onClick.push_back([starter] {
            if (starter) starter->GameStart();
        });
    // The two names cross over: the manager's playerControl is the movement component, while
    // movement.playerControl is the crowd, which the manager holds as playerAiControl. Go by the
    // type when changing either assignment.
    manager.playerControl = &movement;
    manager.playerAiControl = &crowd;
    manager.inGameUi = &inGameUi;
    manager.StartingUi = &startingUi;
    manager.counterClock = &clockObject;
    manager.orderSet = &hudCanvas;
    manager.gameClock = &clock;
    manager.rPos = level.placementPattern;

    // The level reader asks for at least 4 spots and checks that each lies inside the map. They
    // enter randomPos in file order, as objects placed at the spots.
    for (std::size_t i = 0; i < level.startSpots.size(); ++i) {
        GameObject& spot = scene.createObject("StartSpot" + std::to_string(i));
        spot.transform().setPosition(level.startSpots[i]);
        manager.randomPos.push_back(&spot);
    }
    // Each leader's controller holds its team's tag and colour, so the houses can pair a tag
    // with the leader's name. The HUD gives every rival its markers.
    std::vector<Ai*> rivals;
    for (std::size_t i = 0; i < level.opponents.size(); ++i) {
        rivals.push_back(&buildOpponent(scene, level.opponents[i]));
        manager.enemyControls.push_back(rivals.back());
    }
    // Runs after the loop because it takes the whole list: linking inside the loop would hand over
    // a list that still lacks the later rivals.
    linkOpponents(rivals, &player);

    HudSite hud{&canvas.transform(), &leaderboard, &pointsTable, &player, rivals};
    buildHud(scene, hud);
    return {&player, &stick, &pointsTable};
}

} // namespace throng
