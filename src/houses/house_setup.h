#pragma once
// What a level says about its houses: the house builder's input.
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace throng {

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

// The progress rate a checkpoint's capture clock starts with, by storey count (the capture
// steps set their own rates; only the first step of an opponent's first capture uses these).
struct StartingRates {
    float oneStorey = 100.0f, twoStorey = 50.0f, threeStorey = 35.0f;
};

struct HouseListData {
    std::vector<CheckpointHouseData> checkpoints;
    std::vector<SpawnPointHouseData> spawnPoints;
    int layer = 12;      // house volumes; the player's leader meets them on its own layer
    int leaderLayer = 9; // the player's leader
    StartingRates startingRates;
};

} // namespace throng
