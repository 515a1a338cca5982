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

// What a level file holds: everything a scene editor would have set.
struct LevelData {
    std::string name;
    int matchSeconds = 50;
    int placementPattern = 0;     // which start spots the opponents take
    std::vector<Vec3> startSpots; // at least four
    Vec3 playerPosition{0.0f};
    std::vector<OpponentData> opponents; // exactly five
};

LevelData loadLevelFile(const std::filesystem::path& file);
LevelData parseLevel(const std::string& text, const std::string& sourceName);
// The arena shipped with the game.
std::filesystem::path defaultLevelFile();

} // namespace throng
