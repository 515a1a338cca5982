#pragma once
#include <vector>

namespace throng {

class Ai;
class Button;
class Camera;
class GameObject;
class HighScoreTable;
class InGameScoreList;
class OffScreenIndicator;
class Scene;
class Transform;
class UiManager;

// The places in a level the HUD hangs from, made by the level builder.
struct HudSite {
    Transform* canvas = nullptr;       // the HUD canvas
    GameObject* leaderboard = nullptr; // the in-match leaderboard panel (hidden by the clock at the end)
    GameObject* pointsTable = nullptr; // the results panel, inactive until the clock shows it
    GameObject* player = nullptr;      // the player's leader, carrying its crowd component
    std::vector<Ai*> opponents;        // the opponent leaders; each takes its slot by object name
};

// What was built, for the runner and tests.
struct BuiltHud {
    InGameScoreList* leaderboard = nullptr;
    HighScoreTable* results = nullptr;
    OffScreenIndicator* indicators = nullptr;
    UiManager* uiManager = nullptr;
    Camera* camera = nullptr;
    Button* collect = nullptr;            // the results table's collect button
    Button* resultsRestart = nullptr;     // the results table's restart button
    Button* leaderboardRestart = nullptr; // the leaderboard's restart button
};

// Builds the scoreboard and HUD into a level: the leaderboard with its eight competitor slots
// and rows, a name plate with a crowd count over every leader, each opponent's pointer
// marker, crown and kill message (where the level did not give one), the off-screen pointer
// manager with its pools and camera, the results panel with "Container" and "Template", the
// coin display and the restart and collect buttons. Crowns are the leaderboard's: the UI
// manager built here shows the coins only and switches no crown.
// Call it once the opponents' own fields are set: each pointer marker takes its leader's
// `myColor` as it stands then.
BuiltHud buildHud(Scene& scene, const HudSite& site);

} // namespace throng
