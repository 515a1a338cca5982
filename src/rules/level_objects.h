#pragma once
// Names of the objects a built level holds that the game, its runner and its tests look up.

namespace throng {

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

} // namespace throng
