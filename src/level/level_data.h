#pragma once
#include <array>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "crowd/member_template.h"
#include "houses/house_setup.h"
#include "opponents/opponent_setup.h"
#include "platform/core/math.h"
#include "rules/teams.h"

namespace throng {

// A level file could not be used: the message names the file, the field and what was expected.
class LevelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A static solid box on the map: it blocks movement and is cut out of the navigation mesh.
struct ObstacleData {
    Vec3 center{0.0f};
    Vec3 size{1.0f};
};

struct LayerRule {
    int a = 0, b = 0;
    bool collide = true;
};

// What a level file holds: everything a scene editor would have set.
struct LevelData {
    std::string source; // the file it came from, for errors found while building it
    std::string name;
    int matchSeconds = 50;
    int placementPattern = 0;     // which start spots the opponents take
    std::vector<Vec3> startSpots; // at least four
    Vec3 playerPosition{0.0f};
    int playerSlots = 240;                 // formation slots around the player's leader
    float slotSpacing = 1.2f;              // distance between neighbouring slots, for every leader
    int playerLayer = 8;                   // physics layer of the player's members
    int crowdDetail = kDefaultCrowdDetail; // the player's members past this index are not drawn
    float playerSpeed = 6.0f;
    std::vector<OpponentSetup> opponents; // exactly five
    // Every rival's running speeds, unless it names its own ("rivals" of the file).
    float rivalLeaderSpeed = 38.0f;
    float rivalMemberSpeed = 35.0f;
    Vec3 mapMin{-50, 0, -50}, mapMax{50, 0, 50};
    std::vector<ObstacleData> obstacles;
    std::vector<LayerRule> layerRules; // layer pairs that differ from "everything collides"
    MemberData member;
    HouseListData houses;
    // What the file holds that plays but looks like a mistake (a field the game does not know,
    // a doubtful value): one line each, "<file>: field '<path>' ...".
    std::vector<std::string> warnings;
};

// Bounds of what a level file may hold. Coordinates are kept where float positions stay
// precise and every size the builders derive from them stays small.
namespace level_limits {
inline constexpr double kCoordinate = 10000.0; // every coordinate, either sign
inline constexpr std::size_t kText = 128;      // bytes of a name or tag
inline constexpr std::size_t kStartSpots = 256;
inline constexpr std::size_t kObstacles = 4096;
inline constexpr std::size_t kHouses = 1024; // of each kind
inline constexpr std::size_t kLayerRules = 32 * 32;
inline constexpr int kMatchSeconds = 3600;
inline constexpr int kSlots = 10000;
inline constexpr std::size_t kFileBytes = 16u << 20; // larger files are refused unread
inline constexpr int kDepth = 32;                    // nesting of lists and objects
} // namespace level_limits

// One value of a level file and where it sits ("opponents[3].color"). The typed readers
// check type and range and throw LevelError "<file>: field '<path>': expected <what>".
// Readers without a fallback require the field; with one, an absent field gives the fallback.
// Every field name the reader asked each object of a file for, present or not: what the
// file holds beyond them is a field the game does not know.
class FieldsAsked;

class LevelField {
public:
    // With `asked`, every field looked up through this value (and the values it gives) is noted.
    LevelField(const nlohmann::json* value, std::string source, std::string path,
               FieldsAsked* asked = nullptr);

    bool present() const { return value_ != nullptr; }
    const std::string& path() const { return path_; }
    [[noreturn]] void fail(const std::string& expected) const;

    // A field of this object; fails when this value is not an object.
    LevelField operator[](std::string_view name) const;
    // The entries of a list of `minCount` to `maxCount` values; `what` names them in errors.
    std::vector<LevelField> list(std::size_t minCount, std::size_t maxCount, std::string_view what) const;

    // Whole numbers are range-checked at full width before they become an int.
    int integer(long long min, long long max) const;
    int integer(long long min, long long max, int fallback) const;
    float number(double min, double max) const;
    float number(double min, double max, float fallback) const;
    bool boolean() const;
    // 1 to level_limits::kText bytes, no control characters.
    std::string text() const;
    // Three numbers [x, y, z], each from min to max.
    Vec3 vec3(double min = -level_limits::kCoordinate, double max = level_limits::kCoordinate) const;
    // Four whole numbers [r, g, b, a] from 0 to 255.
    Color32 color() const;

private:
    const nlohmann::json& value() const; // fails when absent
    LevelField at(std::string path, const nlohmann::json* value) const;

    const nlohmann::json* value_;
    std::string source_;
    std::string path_;
    FieldsAsked* asked_;
};

// The fields of `root` that the reader never asked for, as warnings naming each one's path
// and, when a field it asked for is spelt nearly alike, that field. Objects under an unknown
// field are not looked into.
std::vector<std::string> unknownFieldWarnings(const nlohmann::json& root, const FieldsAsked& asked,
                                              const std::string& source);
// How many single-character edits (insert, delete, replace, swap two neighbours) turn `a`
// into `b`, ignoring case.
std::size_t editDistance(std::string_view a, std::string_view b);

// Quoted file content as it may appear in a one-line message: at most `maxBytes` of it,
// control and non-ASCII bytes escaped as \xNN, and a note of the length when cut.
std::string excerpt(std::string_view text, std::size_t maxBytes = 40);

// The most members one team can hold in a match of this level: every starting crowd with room
// for a few bought members, every house's capture batches and its production over the whole
// clock. A leader's slots default to this, so that no crowd outgrows its formation.
int largestCrowd(const LevelData& level);

LevelData loadLevelFile(const std::filesystem::path& file);
LevelData parseLevel(const std::string& text, const std::string& sourceName);
// The arena shipped with the game.
std::filesystem::path defaultLevelFile();

} // namespace throng
