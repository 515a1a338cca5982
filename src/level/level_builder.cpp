#include "level/level_builder.h"

#include "match/counter.h"
#include "match/fb_intergration.h"
#include "match/game_manager.h"
#include "match/teams.h"
#include "opponents/ai.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"
#include "player/joystick_player_example.h"
#include "player/player_behaviour.h"

namespace throng {

namespace {

GameObject& makeUi(Scene& scene, const char* name, bool active, Transform* parent = nullptr) {
    GameObject& go = scene.createObject(name, parent);
    go.setActive(active);
    return go;
}

} // namespace

void buildLevel(Scene& scene, const LevelData& level) {
    using namespace level_objects;

    // The level-event reporter keeps itself alive across loads; a copy in every level is
    // what lets any level be the first one played.
    scene.createObject("FB_Intergration").addComponent<FB_Intergration>();

    // Screens. The clock's display starts hidden: its countdown starts when the match is released.
    GameObject& canvas = scene.createObject("HudCanvas");
    Canvas& hudCanvas = canvas.addComponent<Canvas>();
    GameObject& startingUi = makeUi(scene, kStartingUi, true, &canvas.transform());
    GameObject& inGameUi = makeUi(scene, kInGameUi, false, &canvas.transform());
    GameObject& leaderboard = makeUi(scene, kLeaderboard, true, &inGameUi.transform());
    GameObject& pointsTable = makeUi(scene, kPointsTable, false, &canvas.transform());
    GameObject& clockObject = makeUi(scene, kMatchClock, false, &canvas.transform());
    Text& clockText = scene.createObject("CountTime", &clockObject.transform()).addComponent<Text>();
    clockText.text = std::to_string(level.matchSeconds);
    (void)startingUi;

    // The player's leader; its movement stays off until the match is released.
    GameObject& player = scene.createObject(kOurPlayer);
    player.setTag(kPTeamMaster);
    player.transform().setPosition(level.playerPosition);
    auto& movement = player.addComponent<JoystickPlayerExample>();
    movement.setEnabled(false);
    auto& crowd = player.addComponent<PlayerBehaviour>();

    Counter& clock = clockObject.addComponent<Counter>();
    clock.countTime = &clockText;
    clock._myTime = level.matchSeconds;
    clock.pointsTable = &pointsTable;
    clock.inGameScore = &leaderboard;
    clock.player = &player;

    GameObject& managerObject = scene.createObject(kGameManager);
    GameManager& manager = managerObject.addComponent<GameManager>();
    manager.playerControl = &movement;
    manager.playerAiControl = &crowd;
    manager.inGameUi = &inGameUi;
    manager.StartingUi = &startingUi;
    manager.counterClock = &clockObject;
    manager.orderSet = &hudCanvas;
    manager.gameClock = &clock;
    manager.rPos = level.placementPattern;

    for (std::size_t i = 0; i < level.startSpots.size(); ++i) {
        GameObject& spot = scene.createObject("StartSpot" + std::to_string(i));
        spot.transform().setPosition(level.startSpots[i]);
        manager.randomPos.push_back(&spot);
    }
    for (const OpponentData& o : level.opponents) {
        GameObject& leader = scene.createObject(o.name);
        leader.transform().setPosition(o.position);
        manager.enemyControls.push_back(&leader.addComponent<Ai>());
    }
}

} // namespace throng
