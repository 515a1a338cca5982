#pragma once
#include "level/level_data.h"

namespace throng {

class Scene;
class GameObject;
class VirtualJoystick;

// What callers of a build may want to reach before the level's creation steps have run
// (name lookups only see objects once the build is finished).
struct BuiltLevel {
    GameObject* player = nullptr;
    VirtualJoystick* stick = nullptr;
    GameObject* pointsTable = nullptr; // the results panel, hidden until the match ends
};

// Object names the runner and tests look up in a built level.
namespace level_objects {
inline constexpr const char* kGameManager = "GameManager";
inline constexpr const char* kMatchClock = "MatchClock";
inline constexpr const char* kPointsTable = "PointsTable";
inline constexpr const char* kLeaderboard = "Leaderboard";
inline constexpr const char* kStartingUi = "StartingUi";
inline constexpr const char* kInGameUi = "InGameUi";
inline constexpr const char* kJoystick = "Joystick"; // carries the player's VirtualJoystick
// Buttons, each carrying a Button; a hidden one can't be pressed.
inline constexpr const char* kStartButton = "StartButton"; // on the starting screen: releases the match
inline constexpr const char* kUpgradeCrowdButton = "UpgradeCrowdButton";
inline constexpr const char* kUpgradeHouseButton = "UpgradeHouseButton";
inline constexpr const char* kCollectButton = "GetButton";     // on the results table
inline constexpr const char* kRestartButton = "RestartButton"; // on the leaderboard and the results table
} // namespace level_objects

// Builds the level's scene objects and their components, as the level file describes them.
// Creation steps run when the scene finishes the build (Scene::loadNow). A level that cannot
// be built (its navigation mesh fails) throws LevelError naming the file and the reason.
BuiltLevel buildLevel(Scene& scene, const LevelData& level);

} // namespace throng
