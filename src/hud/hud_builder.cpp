/*
 * Assembles the HUD object by object and hands each part to the component that drives it. The
 * leaderboard rows come first, then the plates and opponent markers, the camera, the pointer
 * manager that needs that camera, the results panel and the coin display. Links run both ways: the
 * leaderboard gets the leaders and their count labels, while an opponent gets a plate, crown,
 * marker or kill message only where its field is still empty. The button handlers hold the list
 * and the table by reference, so those components must outlive the buttons.
 */
#include "hud/hud_builder.h"

#include <array>
#include <cmath>
#include <string>

#include "hud/high_score_table.h"
#include "hud/in_game_score_list.h"
#include "hud/indicator_pool.h"
#include "hud/off_screen_indicator.h"
#include "hud/scene_widgets.h"
#include "hud/timed_widgets.h"
#include "match/ui_manager.h"
#include "opponents/ai.h"
#include "platform/core/scene.h"
#include "platform/render_model/visual_effect.h"
#include "platform/ui/camera.h"
#include "platform/ui/copyable.h"
#include "platform/ui/ui.h"
#include "player/player_behaviour.h"
#include "rules/level_objects.h"
#include "rules/teams.h"

namespace throng {

namespace {

constexpr float kRowHeight = 60.0f;   // leaderboard rows, canvas units
constexpr float kMarkerHeight = 2.0f; // pointer markers over a leader
constexpr float kPlateHeight = 3.2f;  // name plates over a crowd
constexpr float kCrownHeight = 2.6f;
constexpr float kKillMessageSeconds = 2.0f;
constexpr float kNextLevelSeconds = 2.0f;
constexpr float kCoinFrameSeconds = 0.08f;
constexpr float kNoteSeconds = 0.25f;
constexpr int kNotes = 3;
constexpr int kPooledPointers = 5;
// The camera rides with the player's leader, above and behind it, looking down at it.
constexpr Vec3 kCameraOffset{0.0f, 16.0f, -12.0f};

// Leader object names by leaderboard slot; slots 5 and 6 have no leader in a level.
constexpr std::array<const char*, 5> kSlotLeaders{kAiRed, kAiYellow, kAiGreen, kAiBlack, kAiPink};

// With active false the object is already switched off when it is returned, so components the
// caller adds go onto an inactive object.
GameObject& child(Scene& scene, const std::string& name, GameObject& parent, bool active = true) {
    GameObject& go = scene.createObject(name, &parent.transform());
    go.setActive(active);
    return go;
}

template <class T>
T& childWith(Scene& scene, const std::string& name, GameObject& parent) {
    return child(scene, name, parent).addComponent<T>();
}

GameObject& placedAt(GameObject& go, Vec2 at) {
    go.addComponent<LayoutPosition>().anchoredPosition = at;
    return go;
}

// A leader whose object name is not in kTeams is shown under that object name instead.
std::string displayNameOf(const GameObject& leader) {
    for (const TeamInfo& team : kTeams)
        if (team.leaderName == leader.name()) return std::string(team.displayName);
    return leader.name();
}

// One results row: rank, crowd, coins and name, found by name in every copy.
Template resultsRowRecipe() {
    return Template{
        kTemplate, [](Scene& scene) -> GameObject& {
            // The row is made without a parent; buildResults names the container when it passes
            // this recipe to buildCopyable.
            GameObject& row = scene.createObject(kTemplate);
            row.addComponent<LayoutPosition>();
            const std::array<std::pair<const char*, float>, 4> columns{
                {{kPosHolder, -300.0f}, {kCrowdCount, -100.0f}, {kCoinText, 100.0f}, {kNameHolder, 300.0f}}};
            for (const auto& [name, x] : columns)
                placedAt(scene.createObject(name, &row.transform()), {x, 0.0f}).addComponent<Text>();
            return row;
        }};
}

// A box or arrow pointer: main image, a tinted plate, the crowd label and the distance.
Template pointerRecipe(IndicatorType type) {
    const char* name = type == IndicatorType::BOX ? "BoxIndicator" : "ArrowIndicator";
    // Both values are captured by copy because the recipe runs after this function has returned.
    // The name points at a string literal, so the pointer stays valid.
    return Template{name, [type, name](Scene& scene) -> GameObject& {
                        GameObject& root = scene.createObject(name);
                        auto& pointer = root.addComponent<Indicator>();
                        pointer.indicatorType = type;
                        pointer.indicatorImage = &root.addComponent<Image>();
                        pointer.plate = &scene.createObject("Plate", &root.transform()).addComponent<Image>();
                        pointer.crowd =
                            &scene.createObject("Crowd", &root.transform()).addComponent<MeshText>();
                        pointer.distanceText =
                            &scene.createObject("Distance", &root.transform()).addComponent<Text>();
                        return root;
                    }};
}

Camera& buildCamera(Scene& scene, GameObject& player) {
    // Parented to the leader, so the camera moves with it and the offset is in the leader's local
    // space.
    GameObject& rig = scene.createObject("MainCamera", &player.transform());
    rig.setTag("MainCamera");
    rig.transform().setLocalPosition(kCameraOffset);
    // The angle that aims the rig back at the leader: atan2(16, 12) is about 53 degrees. It turns
    // +z down to (0, -0.8, 0.6), and 20 units along that from the offset is the leader's origin.
    const float pitch = std::atan2(kCameraOffset.y, -kCameraOffset.z);
    rig.transform().setLocalRotation(glm::angleAxis(pitch, Vec3(1, 0, 0)));
    // A camera object the level has already assigned is kept.
    if (auto* crowd = player.getComponent<PlayerBehaviour>(); crowd && !crowd->followCam)
        crowd->followCam = &rig;
    return rig.addComponent<Camera>();
}

// Four rows (three places and the player's own), the count labels come with the plates.
void buildRows(Scene& scene, InGameScoreList& list, GameObject& board) {
    for (int i = 0; i < 4; ++i) {
        // Rows stack downwards at y = 0, -60, -120 and -180, the last being the player's own.
        GameObject& row = placedAt(child(scene, i < 3 ? "Row" + std::to_string(i) : "PlayerRow", board),
                                   {0.0f, -kRowHeight * static_cast<float>(i)});
        // Each pass appends once to all four lists, so one index means the same row in each. The
        // leaderboard writes by these indices, so a skipped append would shift the later rows.
        list.backGroundUi.emplace_back(&row.addComponent<Image>());
        list.inGamePos.emplace_back(&childWith<Text>(scene, "Pos", row));
        list.inGameN.emplace_back(&childWith<Text>(scene, "Name", row));
        list.inGameS.emplace_back(&childWith<Text>(scene, "Score", row));
        if (i == 3) list.playerUi = &row;
    }
    Button& restart = childWith<Button>(scene, level_objects::kRestartButton, board);
    restart.onClick.emplace_back([&list] { list.RestartGame(); });
}

// The name plate over a leader's crowd: tinted by the name, with the crowd count beside it.
Text& buildPlate(Scene& scene, GameObject& leader, bool isPlayer) {
    GameObject& plate = child(scene, "NamePlate", leader);
    plate.transform().setLocalPosition({0.0f, kPlateHeight, 0.0f});
    plate.addComponent<Image>();
    Text& name = childWith<Text>(scene, "Name", plate);
    name.text = displayNameOf(leader);
    plate.addComponent<setColor>().myText = &name;
    auto& follow = plate.addComponent<MatchPosition>();
    follow.master = &leader;
    follow.player = isPlayer;
    // An opponent keeps a plate reference it already has, though the new plate is still built and
    // its count label still returned.
    if (!isPlayer)
        if (Ai* ai = leader.getComponent<Ai>(); ai && !ai->ui) ai->ui = &plate;
    // The caller stores this label in inGameUi, where the leaderboard's refresh writes the crowd
    // count.
    return childWith<Text>(scene, "Count", plate);
}

void wireOpponent(Scene& scene, Ai& ai, InGameScoreList& list, Transform& canvas) {
    GameObject& leader = ai.gameObject();
    if (!ai.forHiScore) ai.forHiScore = &list;
    if (!ai.crown) {
        // Starts hidden; the leaderboard's CrownSelection switches it on when this leader takes
        // the first row.
        GameObject& crown = child(scene, "Crown", leader, false);
        crown.addComponent<VisualEffect>(VisualEffect::Kind::Crown);
        crown.transform().setLocalPosition({0.0f, kCrownHeight, 0.0f});
        ai.crown = &crown;
    }
    if (!ai.indicator) {
        GameObject& marker = child(scene, "Indicator", leader);
        marker.transform().setLocalPosition({0.0f, kMarkerHeight, 0.0f});
        Target& target = marker.addComponent<Target>();
        target.targetColor = ai.myColor.toColor();
        // The pointer is made opaque whatever alpha myColor carries.
        target.targetColor.a = 1.0f;
        ai.indicator = &marker;
    }
    if (!ai.killMessage) {
        // Hung from the canvas, not from the leader, so it does not move or switch off with the
        // leader. The leader's name in the object name tells the messages apart.
        GameObject& message = scene.createObject("KillMessage" + leader.name(), &canvas);
        message.setActive(false);
        ai.killMessage = &message.addComponent<Text>();
        message.addComponent<killMessageOnOff>().timer = kKillMessageSeconds;
    }
}

HighScoreTable& buildResults(Scene& scene, GameObject& panel, BuiltHud& built) {
    // The panel has to be inactive here: the table's awake looks up the container and template and
    // writes to the labels, all of which are made below.
    HighScoreTable& table = panel.addComponent<HighScoreTable>();
    table.nextLevel = kNextLevelSeconds;
    // Must be a direct child of the panel under this name, since the table finds it by name from
    // its own transform.
    GameObject& container = placedAt(child(scene, kContainer, panel), {0.0f, 200.0f});
    buildCopyable(scene, resultsRowRecipe(), &container.transform());
    table.coinText = &childWith<Text>(scene, "CoinText", panel);
    table.levelPassFaild = &childWith<Text>(scene, "LevelPassFaild", panel);
    table.Sad = &child(scene, "Sad", panel, false);
    table.Happy = &child(scene, "Happy", panel, false);
    table.party = &child(scene, "Party", panel, false);

    // Hidden until the collect button is pressed, when GetCOin shows it.
    GameObject& coins = child(scene, "CoinAnim", panel, false);
    auto& spin = coins.addComponent<coinAnimationController>();
    spin.imageToChange = &coins.addComponent<Image>();
    spin.timer = kCoinFrameSeconds;
    // The loop follows kFrames, so the list holds one picture for each frame, named from Coin0
    // upwards.
    for (int i = 0; i < coinAnimationController::kFrames; ++i)
        spin.coinsImage.push_back(makeTexture("Coin" + std::to_string(i)));
    auto& notes = coins.addComponent<CashAnimation>();
    notes.delay = kNoteSeconds;
    for (int i = 0; i < kNotes; ++i)
        notes._notes.emplace_back(&child(scene, "Note" + std::to_string(i), coins, false));
    table.coinAnim = &coins;

    GameObject& collect = child(scene, level_objects::kCollectButton, panel);
    table.getButton = &collect;
    built.collect = &collect.addComponent<Button>();
    built.collect->onClick.emplace_back([&table] { table.GetCOin(); });
    // Shares its name with the leaderboard's restart button; the two are told apart by their
    // parent panels.
    built.resultsRestart = &childWith<Button>(scene, level_objects::kRestartButton, panel);
    built.resultsRestart->onClick.emplace_back([&table] { table.RestartGame(); });
    return table;
}

OffScreenIndicator& buildIndicators(Scene& scene, GameObject& parent, Camera& camera) {
    GameObject& root = child(scene, "Indicators", parent);
    auto& manager = root.addComponent<OffScreenIndicator>();
    manager.mainCamera = &camera;
    auto& arrows = childWith<ArrowObjectPool>(scene, "ArrowPool", root);
    arrows.pooledObject = pointerRecipe(IndicatorType::ARROW);
    arrows.pooledAmount = kPooledPointers;
    auto& boxes = childWith<BoxObjectPool>(scene, "BoxPool", root);
    boxes.pooledObject = pointerRecipe(IndicatorType::BOX);
    boxes.pooledAmount = kPooledPointers;
    return manager;
}

} // namespace

BuiltHud buildHud(Scene& scene, const HudSite& site) {
    BuiltHud built;
    // With any of these four places missing, nothing is built and every pointer in the result
    // stays null.
    if (!site.canvas || !site.leaderboard || !site.pointsTable || !site.player) return built;
    GameObject& board = *site.leaderboard;
    GameObject& player = *site.player;

    auto& list = board.addComponent<InGameScoreList>();
    built.leaderboard = &list;
    buildRows(scene, list, board);
    // Sized before the loop, which writes by slot number. Slots that get no leader stay null with
    // a score of 0, and the refresh skips them.
    list.competitors.resize(InGameScoreList::kSlots);
    list.inGameUi.resize(InGameScoreList::kSlots);
    list.scores.assign(InGameScoreList::kSlots, 0);
    for (Ai* ai : site.opponents) {
        if (!ai) continue;
        // The array's size stands for "no match". A leader named kAiGreen ends with slot 2, while
        // an unknown name keeps 5 and is passed over.
        std::size_t slot = kSlotLeaders.size();
        for (std::size_t s = 0; s < kSlotLeaders.size(); ++s)
            if (ai->gameObject().name() == kSlotLeaders[s]) slot = s;
        if (slot == kSlotLeaders.size()) continue; // not one of the five: no slot of its own
        list.competitors[slot] = &ai->gameObject();
        list.inGameUi[slot] = &buildPlate(scene, ai->gameObject(), false);
        wireOpponent(scene, *ai, list, *site.canvas);
    }
    list.competitors[InGameScoreList::kPlayerSlot] = &player;
    list.inGameUi[InGameScoreList::kPlayerSlot] = &buildPlate(scene, player, true);

    built.camera = &buildCamera(scene, player);
    // Under the leaderboard: the pointers leave the screen with it when the match ends.
    built.indicators = &buildIndicators(scene, board, *built.camera);
    built.indicators->distanceFrom = &player.transform();
    built.results = &buildResults(scene, *site.pointsTable, built);
    // buildRows has already made this child with its Button, so the lookup result is used without
    // a null test. Renaming the button there means changing the name here too.
    built.leaderboardRestart =
        board.transform().find(level_objects::kRestartButton)->gameObject().getComponent<Button>();

    // Placed on the canvas and not under the leaderboard, so hiding that panel at the end leaves
    // the coins on screen.
    GameObject& coins = scene.createObject("CoinDisplay", site.canvas);
    auto& manager = coins.addComponent<UiManager>();
    manager.coin = &childWith<Text>(scene, "Coins", coins);
    built.uiManager = &manager;
    return built;
}

} // namespace throng
