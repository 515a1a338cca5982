#include "level/level_data.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "level/levels_folder.h"

namespace throng {

namespace {

using nlohmann::json;

// Reads fields of one JSON object, naming the file and the field path in every error.
class Reader {
public:
    Reader(const json& j, std::string source, std::string path)
        : j_(j), source_(std::move(source)), path_(std::move(path)) {}

    std::string warning(const std::string& field, const std::string& what) const {
        return source_ + ": field '" + where(field) + "': " + what;
    }
    [[noreturn]] void fail(const std::string& field, const std::string& expected) const {
        throw LevelError(source_ + ": field '" + where(field) + "': expected " + expected);
    }
    std::string where(const std::string& field) const { return path_.empty() ? field : path_ + "." + field; }

    const json& require(const std::string& field) const {
        if (!j_.contains(field)) fail(field, "a value, but it is missing");
        return j_.at(field);
    }
    int integer(const std::string& field, int fallback, bool required = false) const {
        if (!j_.contains(field)) {
            if (required) fail(field, "a whole number, but it is missing");
            return fallback;
        }
        const json& v = j_.at(field);
        if (!v.is_number_integer()) fail(field, "a whole number");
        const auto n = v.get<long long>();
        if (n < INT32_MIN || n > INT32_MAX) fail(field, "a whole number in 32-bit range");
        return static_cast<int>(n);
    }
    float number(const std::string& field, float fallback, float min, float max) const {
        if (!j_.contains(field)) return fallback;
        const json& v = j_.at(field);
        if (!v.is_number() || v.get<double>() < min || v.get<double>() > max)
            fail(field, "a number from " + std::to_string(min) + " to " + std::to_string(max));
        return v.get<float>();
    }
    bool has(const std::string& field) const { return j_.contains(field); }
    std::string text(const std::string& field) const {
        const json& v = require(field);
        if (!v.is_string() || v.get<std::string>().empty()) fail(field, "a non-empty text");
        return v.get<std::string>();
    }
    Vec3 vec3(const json& v, const std::string& field) const {
        if (!v.is_array() || v.size() != 3) fail(field, "three numbers [x, y, z]");
        Vec3 out;
        for (int i = 0; i < 3; ++i) {
            if (!v[i].is_number()) fail(field, "three numbers [x, y, z]");
            out[i] = v[i].get<float>();
        }
        return out;
    }
    Vec3 vec3(const std::string& field) const { return vec3(require(field), field); }
    Color32 color(const std::string& field) const {
        const json& v = require(field);
        if (!v.is_array() || v.size() != 4) fail(field, "four numbers [r, g, b, a] from 0 to 255");
        std::uint8_t c[4];
        for (int i = 0; i < 4; ++i) {
            if (!v[i].is_number_integer() || v[i].get<int>() < 0 || v[i].get<int>() > 255)
                fail(field, "four numbers [r, g, b, a] from 0 to 255");
            c[i] = static_cast<std::uint8_t>(v[i].get<int>());
        }
        return {c[0], c[1], c[2], c[3]};
    }
    const json& array(const std::string& field) const {
        const json& v = require(field);
        if (!v.is_array()) fail(field, "a list");
        return v;
    }
    Reader child(const json& v, const std::string& field) const {
        if (!v.is_object()) fail(field, "an object");
        return Reader(v, source_, where(field));
    }

private:
    const json& j_;
    std::string source_;
    std::string path_;
};

// The houses: checkpoints and spawn-point houses, each standing inside the map.
void readHouses(const Reader& r, LevelData& level) {
    if (!r.has("houses")) return;
    Reader h = r.child(r.require("houses"), "houses");
    HouseListData& out = level.houses;
    out.layer = h.integer("layer", out.layer);
    if (out.layer < 0 || out.layer > 31) h.fail("layer", "a layer number from 0 to 31");
    out.leaderLayer = h.integer("leaderLayer", out.leaderLayer);
    if (out.leaderLayer < 0 || out.leaderLayer > 31) h.fail("leaderLayer", "a layer number from 0 to 31");

    auto inside = [&](const Reader& house, const Vec3& p) {
        auto num = [](float v) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", v);
            return std::string(buf);
        };
        if (p.x < level.mapMin.x || p.x > level.mapMax.x || p.z < level.mapMin.z || p.z > level.mapMax.z)
            house.fail("position", "a spot inside the map (x from " + num(level.mapMin.x) + " to " +
                                       num(level.mapMax.x) + ", z from " + num(level.mapMin.z) + " to " +
                                       num(level.mapMax.z) + ")");
    };
    auto footprint = [](const Reader& house, Vec3 fallback) {
        if (!house.has("footprint")) return fallback;
        const Vec3 size = house.vec3("footprint");
        if (!(size.x > 0 && size.y > 0 && size.z > 0 && size.x <= 100 && size.y <= 100 && size.z <= 100))
            house.fail("footprint", "three sizes above 0 and at most 100");
        return size;
    };
    if (h.has("checkpoints")) {
        const json& list = h.array("checkpoints");
        for (std::size_t i = 0; i < list.size(); ++i) {
            Reader o = h.child(list[i], "checkpoints[" + std::to_string(i) + "]");
            CheckpointHouseData d;
            d.position = o.vec3("position");
            inside(o, d.position);
            d.radius = o.number("radius", d.radius, 0.05f, 50.0f);
            d.captureRadius = o.number("captureRadius", d.captureRadius, 0.0f, 1000.0f);
            d.footprint = footprint(o, d.footprint);
            out.checkpoints.push_back(d);
        }
    }
    if (h.has("spawnPoints")) {
        const json& list = h.array("spawnPoints");
        for (std::size_t i = 0; i < list.size(); ++i) {
            Reader o = h.child(list[i], "spawnPoints[" + std::to_string(i) + "]");
            SpawnPointHouseData d;
            d.position = o.vec3("position");
            inside(o, d.position);
            const json& tag = o.require("tagof");
            if (!tag.is_string()) o.fail("tagof", "a team tag as text");
            d.tagof = tag.get<std::string>();
            // Legal: such a house simply never produces for an opponent.
            static constexpr const char* kOpponents[] = {"RedTeam", "YellowTeam", "GreenTeam", "BlackTeam",
                                                         "PinkTeam"};
            if (std::find(std::begin(kOpponents), std::end(kOpponents), d.tagof) == std::end(kOpponents))
                out.warnings.push_back(o.warning("tagof", "'" + d.tagof +
                                                              "' names no opponent team; this house will "
                                                              "never produce for an opponent"));
            d.triggerRadius = o.number("triggerRadius", d.triggerRadius, 0.05f, 50.0f);
            d.footprint = footprint(o, d.footprint);
            out.spawnPoints.push_back(d);
        }
    }
}

} // namespace

LevelData parseLevel(const std::string& text, const std::string& sourceName) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        throw LevelError(sourceName + ": not valid JSON (" + e.what() + ")");
    }
    if (!root.is_object()) throw LevelError(sourceName + ": expected a JSON object at the top level");
    Reader r(root, sourceName, "");

    LevelData level;
    level.name = r.text("name");
    level.matchSeconds = r.integer("matchSeconds", 50);
    level.placementPattern = r.integer("placementPattern", 0);

    const json& spots = r.array("startSpots");
    if (spots.size() < 4) r.fail("startSpots", "at least four spots, found " + std::to_string(spots.size()));
    for (std::size_t i = 0; i < spots.size(); ++i)
        level.startSpots.push_back(r.vec3(spots[i], "startSpots[" + std::to_string(i) + "]"));

    Reader player = r.child(r.require("player"), "player");
    level.playerPosition = player.vec3("position");
    level.playerSlots = player.integer("slots", level.playerSlots);
    if (level.playerSlots < 0 || level.playerSlots > 10000)
        player.fail("slots", "a whole number from 0 to 10000");
    level.slotSpacing = player.number("slotSpacing", level.slotSpacing, 0.1f, 10.0f);
    level.playerLayer = player.integer("layer", level.playerLayer);
    if (level.playerLayer < 0 || level.playerLayer > 31) player.fail("layer", "a layer number from 0 to 31");
    level.playerSpeed = player.number("speed", level.playerSpeed, 0.0f, 100.0f);

    if (r.has("map")) {
        Reader map = r.child(r.require("map"), "map");
        level.mapMin = map.vec3("min");
        level.mapMax = map.vec3("max");
        if (level.mapMax.x <= level.mapMin.x || level.mapMax.z <= level.mapMin.z)
            map.fail("max", "a corner beyond 'min' in x and z");
    }
    if (r.has("obstacles")) {
        const json& list = r.array("obstacles");
        for (std::size_t i = 0; i < list.size(); ++i) {
            Reader o = r.child(list[i], "obstacles[" + std::to_string(i) + "]");
            ObstacleData d{o.vec3("center"), o.vec3("size")};
            if (d.size.x <= 0 || d.size.y <= 0 || d.size.z <= 0) o.fail("size", "three sizes above 0");
            level.obstacles.push_back(d);
        }
    }
    readHouses(r, level);
    if (r.has("layerCollisions")) {
        const json& list = r.array("layerCollisions");
        for (std::size_t i = 0; i < list.size(); ++i) {
            Reader o = r.child(list[i], "layerCollisions[" + std::to_string(i) + "]");
            LayerRule rule{o.integer("a", 0, true), o.integer("b", 0, true), true};
            if (rule.a < 0 || rule.a > 31) o.fail("a", "a layer number from 0 to 31");
            if (rule.b < 0 || rule.b > 31) o.fail("b", "a layer number from 0 to 31");
            const json& collide = o.require("collide");
            if (!collide.is_boolean()) o.fail("collide", "true or false");
            rule.collide = collide.get<bool>();
            level.layerRules.push_back(rule);
        }
    }
    if (r.has("member")) {
        Reader m = r.child(r.require("member"), "member");
        MemberData& d = level.member;
        d.speed = m.number("speed", d.speed, 0.0f, 100.0f);
        d.agentRadius = m.number("agentRadius", d.agentRadius, 0.05f, 5.0f);
        d.triggerRadius = m.number("triggerRadius", d.triggerRadius, 0.05f, 5.0f);
        d.stoppingDistance = m.number("stoppingDistance", d.stoppingDistance, 0.0f, 50.0f);
        d.convertTime = m.number("convertTime", d.convertTime, 0.01f, 60.0f);
        d.distance = m.number("distance", d.distance, 0.0f, 1e6f);
    }

    const json& opponents = r.array("opponents");
    if (opponents.size() != 5)
        r.fail("opponents", "exactly five opponents, found " + std::to_string(opponents.size()));
    for (std::size_t i = 0; i < opponents.size(); ++i) {
        Reader o = r.child(opponents[i], "opponents[" + std::to_string(i) + "]");
        OpponentData d;
        d.name = o.text("name");
        d.tag = o.text("tag");
        d.color = o.color("color");
        d.position = o.vec3("position");
        for (const auto& other : level.opponents)
            if (other.name == d.name)
                o.fail("name", "a leader name not used by another opponent ('" + d.name + "' is)");
        level.opponents.push_back(d);
    }
    return level;
}

LevelData loadLevelFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw LevelError(file.string() + ": cannot be opened");
    std::ostringstream text;
    text << in.rdbuf();
    return parseLevel(text.str(), file.string());
}

std::filesystem::path defaultLevelFile() {
    return levelsFolder() / "arena.json";
}

} // namespace throng
