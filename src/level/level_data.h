#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace throng {

// A level file could not be used: the message names the file, the field and what was expected.
class LevelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct OpponentData {
    std::string name; // leader object name, e.g. "Ai_RED"
    std::string tag;  // team tag, e.g. "RedTeam"
    Color32 color;
    Vec3 position{0.0f};
};

// How every crowd member is made (the member template's values).
struct MemberData {
    float speed = 5.5f;            // agent speed, units per second
    float agentRadius = 0.45f;     // how close members stand to one another
    float triggerRadius = 0.55f;   // contact volume: two members touch below twice this
    float stoppingDistance = 0.3f; // for crowds the leader leaves it to the member
    float convertTime = 1.0f;      // cool-down after a conversion, seconds
    float distance = 100.0f;       // protected until first within 15 units of a leader
};

// A static solid box on the map: it blocks movement and is cut out of the navigation mesh.
struct ObstacleData {
    Vec3 center{0.0f};
    Vec3 size{1.0f};
};

// A capturable house (a checkpoint); its storey count is drawn when the match starts.
struct CheckpointHouseData {
    Vec3 position{0.0f};
    float radius = 1.2f;              // its capsule collider and navigation obstacle
    float captureRadius = 5.0f;       // the player's crowd captures from within this distance
    Vec3 footprint{2.4f, 3.0f, 2.4f}; // solid box cut out of the navigation mesh
};

// A self-contained house the player's leader captures by walking in; it can also produce for
// the opponent team `tagof`.
struct SpawnPointHouseData {
    Vec3 position{0.0f};
    std::string tagof;
    float triggerRadius = 2.5f; // the leader captures while inside this volume
    Vec3 footprint{2.0f, 3.0f, 2.0f};
};

struct HouseListData {
    std::vector<CheckpointHouseData> checkpoints;
    std::vector<SpawnPointHouseData> spawnPoints;
    int layer = 12;                    // house volumes; the player's leader meets them on its own layer
    int leaderLayer = 9;               // the player's leader
    std::vector<std::string> warnings; // legal but doubtful values, each naming its field
};

struct LayerRule {
    int a = 0, b = 0;
    bool collide = true;
};

// What a level file holds: everything a scene editor would have set.
struct LevelData {
    std::string name;
    int matchSeconds = 50;
    int placementPattern = 0;     // which start spots the opponents take
    std::vector<Vec3> startSpots; // at least four
    Vec3 playerPosition{0.0f};
    int playerSlots = 240;    // formation slots around the player's leader
    float slotSpacing = 1.2f; // distance between neighbouring slots
    int playerLayer = 8;      // physics layer of the player's members
    float playerSpeed = 6.0f;
    std::vector<OpponentData> opponents; // exactly five
    Vec3 mapMin{-50, 0, -50}, mapMax{50, 0, 50};
    std::vector<ObstacleData> obstacles;
    std::vector<LayerRule> layerRules; // layer pairs that differ from "everything collides"
    MemberData member;
    HouseListData houses;
};

LevelData loadLevelFile(const std::filesystem::path& file);
LevelData parseLevel(const std::string& text, const std::string& sourceName);
// The arena shipped with the game.
std::filesystem::path defaultLevelFile();

} // namespace throng
