/*
 * Reads a level file into a LevelData, or throws a LevelError that names the source and what is
 * wrong. Control runs from loadLevelFile to parseLevel, which builds a JSON document through
 * LevelSax and then reads it with LevelField cursors that carry their path and check type and
 * range. Lookups by name are recorded in a shared FieldsAsked, and names in the document that were
 * not asked for become warnings, with a spelling suggestion where one is near. Reads are ordered,
 * because later checks and defaults use earlier values: map bounds before positions, houses and
 * clock before crowd sizes.
 */
#include "level/level_data.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "level/levels_folder.h"
#include "rules/teams.h"

namespace throng {

namespace {

using nlohmann::json;
namespace limits = level_limits;

std::string range(long long min, long long max) {
    return std::to_string(min) + " to " + std::to_string(max);
}

// A bound as a level author would write it: "0.05", "10000".
std::string shortNumber(double v) {
    char out[32];
    std::snprintf(out, sizeof out, "%g", v);
    return out;
}

std::string range(double min, double max) {
    return shortNumber(min) + " to " + shortNumber(max);
}

// Builds the document like the library's own parser, and also refuses repeated keys (the
// library would keep the last one silently) and deep nesting.
class LevelSax : public json::json_sax_t {
public:
    LevelSax(std::string_view text, std::string source) : text_(text), source_(std::move(source)) {}
    json root;
    std::string error; // set when the parse stopped

    bool null() override { return put(nullptr); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(v); }
    bool number_unsigned(number_unsigned_t v) override { return put(v); }
    bool number_float(number_float_t v, const string_t&) override { return put(v); }
    bool string(string_t& v) override { return put(std::move(v)); }
    bool binary(binary_t& v) override { return put(json::binary(std::move(v))); }
    bool start_object(std::size_t) override { return open(json::object()); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    // A name enters the object only when its value arrives, so a hit here means an earlier pair.
    // In {"a": 1, "a": 2} the second "a" stops the parse. An accepted name waits in key_ until put
    // or open uses it.
    bool key(string_t& k) override {
        if (stack_.back()->contains(k)) {
            error = source_ + ": the key \"" + excerpt(k) + "\" appears twice in one object";
            return false;
        }
        key_ = std::move(k);
        return true;
    }
    // `read` counts the bytes read, the failing one included. The library's own message
    // quotes the whole token it read, which may be the rest of the file: quote an excerpt.
    bool parse_error(std::size_t read, const std::string& token,
                     const nlohmann::detail::exception& e) override {
        std::string what = e.what();
        if (const std::size_t tag = what.find("] "); tag != std::string::npos) what.erase(0, tag + 2);
        if (what.rfind("parse error", 0) == 0)
            if (const std::size_t at = what.find(": "); at != std::string::npos) what.erase(0, at + 2);
        if (const std::size_t last = what.find("; last read:"); last != std::string::npos) what.erase(last);
        if (e.id == 406) what = "number too large"; // out_of_range.406, number overflow
        error = source_ + ": not valid JSON at " + lineAndColumn(read == 0 ? 0 : read - 1) + ": " + what +
                " (read: '" + excerpt(token) + "')";
        return false;
    }

private:
    bool put(json v) {
        if (stack_.empty())
            root = std::move(v);
        else if (json& top = *stack_.back(); top.is_array())
            top.push_back(std::move(v));
        else
            top[key_] = std::move(v);
        return true;
    }
    bool open(json container) {
        // The stack holds the containers already open, so the test comes before the push and
        // exactly kDepth levels are allowed. The limit also bounds the recursion in
        // findUnknownFields.
        if (static_cast<int>(stack_.size()) >= limits::kDepth) {
            error = source_ + ": lists and objects nested deeper than " + std::to_string(limits::kDepth);
            return false;
        }
        json* slot = nullptr;
        if (stack_.empty()) {
            root = std::move(container);
            slot = &root;
        } else if (json& top = *stack_.back(); top.is_array()) {
            top.push_back(std::move(container));
            slot = &top.back();
        } else {
            slot = &(top[key_] = std::move(container));
        }
        stack_.push_back(slot);
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }
    // Line and column of a byte, counted as a text editor shows them.
    std::string lineAndColumn(std::size_t offset) const {
        const std::string_view before = text_.substr(0, std::min(offset, text_.size()));
        const std::size_t newline = before.rfind('\n');
        const std::size_t column = before.size() - (newline == std::string_view::npos ? 0 : newline + 1) + 1;
        const auto line = 1 + std::count(before.begin(), before.end(), '\n');
        return "line " + std::to_string(line) + ", column " + std::to_string(column);
    }

    std::string_view text_;
    std::string source_;
    // The open containers, outermost first, as pointers into the document. They stay valid because
    // only the innermost one receives elements: a parent list can move its children only when it
    // grows, and by then the child has been popped.
    std::vector<json*> stack_;
    std::string key_;
};

json parseJson(const std::string& text, const std::string& sourceName) {
    LevelSax sax(text, sourceName);
    try {
        // The last two arguments ask for strict reading, where anything after the document is an
        // error, and for comments to be refused. A handler that returns false has left its reason
        // in sax.error, which is thrown below.
        if (json::sax_parse(text, &sax, json::input_format_t::json, true, false)) return std::move(sax.root);
    } catch (const json::exception& e) {
        // Every failure of the JSON library is a level-file error.
        throw LevelError(sourceName + ": not valid JSON (" + excerpt(e.what(), 200) + ")");
    }
    throw LevelError(sax.error.empty() ? sourceName + ": not valid JSON" : sax.error);
}

} // namespace

// Makes any text printable ASCII for a message: other bytes, and the backslash itself, become \x
// and two hex digits, so a line feed shows as \x0A and cannot be confused with typed characters.
// maxBytes counts bytes of the input; an escaped byte takes four characters, so the result may be
// longer than the limit.
std::string excerpt(std::string_view text, std::size_t maxBytes) {
    std::string out;
    const std::size_t shown = std::min(text.size(), maxBytes);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7F || c == '\\') {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (shown < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

// Remembers which names were looked up in which object, keyed by the object's address. The
// document must therefore stay in place and unchanged from the first lookup until the warnings are
// made. Names keep the order of their first lookup, which settles ties in nearestField; a repeated
// lookup adds nothing.
class FieldsAsked {
public:
    void note(const json& object, std::string_view name) {
        std::vector<std::string>& names = asked_[&object];
        if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
    }
    // The names asked of this object in reading order; none when it was never looked into.
    const std::vector<std::string>* of(const json& object) const {
        const auto it = asked_.find(&object);
        return it == asked_.end() ? nullptr : &it->second;
    }

private:
    std::unordered_map<const json*, std::vector<std::string>> asked_;
};

// Counts the insertions, deletions, replacements and swaps of two neighbours that turn `a` into
// `b`, ignoring case. "sped" and "speed" are 1 apart, and so are "spede" and "speed" thanks to the
// swap; without it they would be 2 apart.
std::size_t editDistance(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    // Three rows of the table are enough for the neighbour swap.
    std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = lower(a[i - 1]) == lower(b[j - 1]);
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // Rotates the rows: `last` becomes `before`, the finished `row` becomes `last`, and the
        // oldest storage is overwritten in the next round. The order of the two swaps matters.
        // Afterwards the result is in `last`, which is why the return reads that and not `row`.
        std::swap(before, last);
        std::swap(last, row);
    }
    return last[b.size()];
}

namespace {

// The asked-for field a misspelt name most likely meant: the nearest within two edits (one for
// names of four letters or fewer), the first read on a tie; none when nothing is that near.
const std::string* nearestField(const std::string& name, const std::vector<std::string>& known) {
    const std::string* best = nullptr;
    std::size_t bestDistance = 0;
    for (const std::string& k : known) {
        const std::size_t d = editDistance(name, k);
        // The shorter of the two names sets the limit. "lair" is two edits from "layer", but its
        // four letters allow only one, so "layer" is not suggested.
        const std::size_t most = std::min(name.size(), k.size()) <= 4 ? 1 : 2;
        if (d <= most && (!best || d < bestDistance)) best = &k, bestDistance = d;
    }
    return best;
}

// Walks the document alongside the record of lookups. Lists are passed through with their index in
// the path, and only a name that was asked for is followed deeper, so an unknown object yields one
// warning and not one for each of its fields.
void findUnknownFields(const json& value, const std::string& path, const FieldsAsked& asked,
                       const std::string& source, std::vector<std::string>& out) {
    if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i)
            findUnknownFields(value[i], path + "[" + std::to_string(i) + "]", asked, source, out);
        return;
    }
    if (!value.is_object()) return;
    const std::vector<std::string>* known = asked.of(value);
    if (!known) return;
    for (const auto& [name, child] : value.items()) {
        const std::string at = path.empty() ? name : path + "." + name;
        if (std::find(known->begin(), known->end(), name) != known->end()) {
            findUnknownFields(child, at, asked, source, out);
            continue;
        }
        std::string warning = source + ": field '" + excerpt(at, 80) + "' is not a level field";
        if (const std::string* meant = nearestField(name, *known))
            warning += "; did you mean '" + (path.empty() ? *meant : path + "." + *meant) + "'?";
        else
            warning += "; the game ignores it";
        out.push_back(std::move(warning));
    }
}

} // namespace

// Call it after the last read: a field counts as known because the reader asked for it, so an
// earlier call would report fields that are merely still to come.
std::vector<std::string> unknownFieldWarnings(const json& root, const FieldsAsked& asked,
                                              const std::string& source) {
    std::vector<std::string> out;
    findUnknownFields(root, "", asked, source, out);
    return out;
}

// A null `value` stands for a field the document lacks; the path is kept so that a later failure
// can still name it. The document and `asked` are only pointed to, so they must outlive the
// cursor.
LevelField::LevelField(const json* value, std::string source, std::string path, FieldsAsked* asked)
    : value_(value), source_(std::move(source)), path_(std::move(path)), asked_(asked) {}

// Both branches throw, and the readers below depend on it: after a failed check they go on without
// a return.
void LevelField::fail(const std::string& expected) const {
    if (path_.empty()) throw LevelError(source_ + ": expected " + expected);
    throw LevelError(source_ + ": field '" + path_ + "': expected " + expected);
}

const json& LevelField::value() const {
    if (!value_) fail("a value, but it is missing");
    return *value_;
}

LevelField LevelField::at(std::string path, const json* value) const {
    return LevelField(value, source_, std::move(path), asked_);
}

// A name missing from the object gives a cursor without a value, not an error, so optional fields
// can be tested afterwards. The lookup is noted even then: with "speed" absent and "sped" present,
// "speed" is on record and can be suggested.
LevelField LevelField::operator[](std::string_view name) const {
    const json& v = value();
    if (!v.is_object()) fail("an object");
    if (asked_) asked_->note(v, name);
    const std::string path = path_.empty() ? std::string(name) : path_ + "." + std::string(name);
    const auto it = v.find(name);
    return at(path, it == v.end() ? nullptr : &*it);
}

std::vector<LevelField> LevelField::list(std::size_t minCount, std::size_t maxCount,
                                         std::string_view what) const {
    const json& v = value();
    // Built before the checks because both failures use it: limits of 5 and 5 read as "exactly 5
    // opponents", 4 and 10 as "4 to 10 spots".
    const std::string counts =
        (minCount == maxCount ? "exactly " + std::to_string(minCount)
                              : std::to_string(minCount) + " to " + std::to_string(maxCount)) +
        " " + std::string(what);
    if (!v.is_array()) fail("a list of " + counts);
    if (v.size() < minCount || v.size() > maxCount) fail(counts + ", found " + std::to_string(v.size()));
    std::vector<LevelField> out;
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        out.push_back(at(path_ + "[" + std::to_string(i) + "]", &v[i]));
    return out;
}

// Both bounds must fit in an int, since the result is narrowed without another check. A number
// written with a fraction, even 5.0, is stored as floating point and refused.
int LevelField::integer(long long min, long long max) const {
    const json& v = value();
    const std::string expected = "a whole number from " + range(min, max);
    if (!v.is_number_integer()) fail(expected);
    // Unsigned values above the signed range must not wrap to negatives on the way.
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        // The upper bound is tested first, so the signed cast for the lower one sees only values
        // it can hold. This needs a `max` of zero or more, because a negative one would turn into
        // a huge unsigned number.
        if (n > static_cast<std::uint64_t>(max) || static_cast<long long>(n) < min) fail(expected);
        return static_cast<int>(n);
    }
    const auto n = v.get<std::int64_t>();
    if (n < min || n > max) fail(expected);
    return static_cast<int>(n);
}

int LevelField::integer(long long min, long long max, int fallback) const {
    return present() ? integer(min, max) : fallback;
}

float LevelField::number(double min, double max) const {
    const json& v = value();
    // JSON numbers are finite (the parser refuses overflow), so the range check suffices.
    if (!v.is_number() || !(v.get<double>() >= min && v.get<double>() <= max))
        fail("a number from " + range(min, max));
    return static_cast<float>(v.get<double>());
}

float LevelField::number(double min, double max, float fallback) const {
    return present() ? number(min, max) : fallback;
}

bool LevelField::boolean() const {
    const json& v = value();
    if (!v.is_boolean()) fail("true or false");
    return v.get<bool>();
}

std::string LevelField::text() const {
    const json& v = value();
    const std::string expected =
        "a text of 1 to " + std::to_string(limits::kText) + " bytes without control characters";
    if (!v.is_string()) fail(expected);
    const auto& s = v.get_ref<const std::string&>();
    if (s.empty() || s.size() > limits::kText) fail(expected);
    // Only control bytes are refused; bytes from 0x80 up pass, so UTF-8 letters are allowed. The
    // length limit counts bytes, so a letter such as é uses two.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) fail(expected);
    return s;
}

Vec3 LevelField::vec3(double min, double max) const {
    const json& v = value();
    const std::string expected = "three numbers [x, y, z] from " + range(min, max);
    if (!v.is_array() || v.size() != 3) fail(expected);
    Vec3 out;
    for (int i = 0; i < 3; ++i) {
        const json& c = v[static_cast<std::size_t>(i)];
        if (!c.is_number() || !(c.get<double>() >= min && c.get<double>() <= max)) fail(expected);
        out[i] = static_cast<float>(c.get<double>());
    }
    return out;
}

Color32 LevelField::color() const {
    const json& v = value();
    const char* expected = "four numbers [r, g, b, a] from 0 to 255";
    if (!v.is_array() || v.size() != 4) fail(expected);
    std::uint8_t c[4];
    for (std::size_t i = 0; i < 4; ++i) {
        const json& channel = v[i];
        // Read at full width: 4294967551 must not pass as 255.
        if (!channel.is_number_integer()) fail(expected);
        // The parser stores numbers without a minus sign as unsigned and negative ones as signed,
        // and each is compared in its own type. -1 takes the signed branch and fails its lower
        // bound.
        const bool inRange = channel.is_number_unsigned()
                                 ? channel.get<std::uint64_t>() <= 255
                                 : channel.get<std::int64_t>() >= 0 && channel.get<std::int64_t>() <= 255;
        if (!inRange) fail(expected);
        c[i] = static_cast<std::uint8_t>(channel.get<std::int64_t>());
    }
    return {c[0], c[1], c[2], c[3]};
}

namespace {

// A position on the map's ground: inside its x and z bounds.
Vec3 mapPoint(const LevelField& f, const LevelData& level) {
    // The edges belong to the map, and y is held only to vec3's own default range, not to mapMin
    // and mapMax.
    const Vec3 p = f.vec3();
    if (p.x < level.mapMin.x || p.x > level.mapMax.x || p.z < level.mapMin.z || p.z > level.mapMax.z)
        f.fail("a point inside the map (x from " + range(level.mapMin.x, level.mapMax.x) + ", z from " +
               range(level.mapMin.z, level.mapMax.z) + ")");
    return p;
}

Vec3 footprint(const LevelField& f, Vec3 fallback) {
    return f.present() ? f.vec3(0.01, 100.0) : fallback;
}

// The houses: checkpoints and spawn-point houses, each standing inside the map.
void readHouses(const LevelField& h, LevelData& level) {
    if (!h.present()) return;
    HouseListData& out = level.houses;
    out.layer = h["layer"].integer(0, 31, out.layer);
    out.leaderLayer = h["leaderLayer"].integer(0, 31, out.leaderLayer);
    // Every checkpoint's capture radius, unless the house gives its own.
    const float captureRadius = h["captureRadius"].number(0.0, 1000.0, CheckpointHouseData{}.captureRadius);
    if (const LevelField rates = h["startingRates"]; rates.present()) {
        StartingRates& r = out.startingRates;
        r.oneStorey = rates["oneStorey"].number(0.0, 1000.0, r.oneStorey);
        r.twoStorey = rates["twoStorey"].number(0.0, 1000.0, r.twoStorey);
        r.threeStorey = rates["threeStorey"].number(0.0, 1000.0, r.threeStorey);
    }
    if (const LevelField list = h["checkpoints"]; list.present()) {
        for (const LevelField& o : list.list(0, limits::kHouses, "houses")) {
            CheckpointHouseData d;
            d.position = mapPoint(o["position"], level);
            d.radius = o["radius"].number(0.05, 50.0, d.radius);
            // Defaults come in three steps: the house's own value, then "captureRadius" of the
            // houses, then the one built into CheckpointHouseData. With 8 for all houses and 3 on
            // one, that one gets 3 and the others 8.
            d.captureRadius = o["captureRadius"].number(0.0, 1000.0, captureRadius);
            d.footprint = footprint(o["footprint"], d.footprint);
            out.checkpoints.push_back(d);
        }
    }
    if (const LevelField list = h["spawnPoints"]; list.present()) {
        for (const LevelField& o : list.list(0, limits::kHouses, "houses")) {
            SpawnPointHouseData d;
            d.position = mapPoint(o["position"], level);
            d.tagof = o["tagof"].text();
            // Legal: such a house simply never produces for an opponent.
            if (!isRivalTag(d.tagof))
                level.warnings.push_back(
                    level.source + ": field '" + o["tagof"].path() + "': '" + excerpt(d.tagof) +
                    "' names no opponent team; this house will never produce for an opponent");
            d.triggerRadius = o["triggerRadius"].number(0.05, 50.0, d.triggerRadius);
            d.footprint = footprint(o["footprint"], d.footprint);
            out.spawnPoints.push_back(d);
        }
    }
}

// "RedTeam, YellowTeam, GreenTeam, BlackTeam or PinkTeam", from the teams table.
std::string rivalTagList() {
    std::string out;
    for (const TeamInfo& team : kTeams) {
        const int rival = rivalIndex(team.tag);
        if (rival < 0) continue;
        // The separator is chosen by rival index: none before 0, " or " before the last, a comma
        // otherwise. The text reads correctly while the teams table lists its rivals in index
        // order.
        if (rival > 0) out += rival == kRivalCount - 1 ? " or " : ", ";
        out += team.tag;
    }
    return out;
}

// The five rivals. The houses and the HUD know each rival team by its tag and its leader's
// name as the teams table pairs them, and tell owners apart by colour: a level that mixes
// them up would load and then play wrong, so it does not load.
constexpr double kMaxSpeed = 100.0; // units a second, as the player's and members' speeds

// Expects the map, the houses, the clock, the slot spacing and the shared rival speeds to be read
// already, since its checks and defaults use them. Each entry is compared with those already in
// level.opponents and is added last, so a clash is reported on the later of the two.
void readOpponents(const LevelField& list, LevelData& level) {
    const std::vector<LevelField> entries = list.list(5, 5, "opponents");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const LevelField& o = entries[i];
        OpponentSetup d;
        d.name = o["name"].text();
        for (const auto& other : level.opponents)
            if (other.name == d.name)
                o["name"].fail("a leader name not used by another leader ('" + excerpt(d.name) + "' is)");
        if (d.name == kOurPlayer)
            o["name"].fail("a rival leader's name ('" + std::string(kOurPlayer) +
                           "' is the player's leader)");
        d.tag = o["tag"].text();
        if (!isRivalTag(d.tag)) o["tag"].fail("a rival team's tag: " + rivalTagList());
        const TeamInfo* team = teamByTag(d.tag);
        for (const auto& other : level.opponents)
            if (other.tag == d.tag)
                o["tag"].fail("a team tag not used by another rival ('" + d.tag + "' is)");
        if (d.name != team->leaderName)
            o["name"].fail("'" + std::string(team->leaderName) + "', the name of the " + d.tag + "'s leader");
        d.color = o["color"].color();
        if (colorsEqual(d.color.toColor(), kPlayerColor))
            o["color"].fail("a colour other than the player's blue [0, 0, 255, 255]");
        for (const auto& other : level.opponents)
            if (colorsEqual(other.color.toColor(), d.color.toColor()))
                o["color"].fail("a colour not used by another rival (" + other.name + " has it)");
        d.position = mapPoint(o["position"], level);
        // Without a layer of its own, rival i takes 20 + i, so the five get 20 to 24.
        d.layer = o["layer"].integer(0, 31, 20 + static_cast<int>(i));
        d.slots = o["slots"].integer(0, limits::kSlots, std::min(largestCrowd(level), limits::kSlots));
        d.slotSpacing = level.slotSpacing;
        // One pace for every rival, unless a rival names its own.
        d.leaderSpeed = o["leaderSpeed"].number(0.0, kMaxSpeed, level.rivalLeaderSpeed);
        d.memberSpeed = o["memberSpeed"].number(0.0, kMaxSpeed, level.rivalMemberSpeed);
        level.opponents.push_back(d);
    }
}

} // namespace

int largestCrowd(const LevelData& level) {
    // Six starting crowds of the usual 7 (rivals draw up to one more) with room for bought
    // members; a checkpoint spawns up to 2 at a capture and 2 every 10 s; a spawn-point house
    // up to 3 at a capture and 2 about every 3 s.
    constexpr long long kStartingCrowds = 6 * 10;
    const long long seconds = level.matchSeconds;
    // Adding 9 before dividing by 10, and 2 before dividing by 3, rounds a started interval up. At
    // 60 seconds a checkpoint counts 2 + 2 * 6 = 14 and a spawn-point house 3 + 2 * 20 = 43, so
    // two checkpoints and one such house give 60 + 28 + 43 = 131.
    const long long perCheckpoint = 2 + 2 * ((seconds + 9) / 10);
    const long long perSpawnHouse = 3 + 2 * ((seconds + 2) / 3);
    const long long total = kStartingCrowds +
                            static_cast<long long>(level.houses.checkpoints.size()) * perCheckpoint +
                            static_cast<long long>(level.houses.spawnPoints.size()) * perSpawnHouse;
    return static_cast<int>(std::min<long long>(total, std::numeric_limits<int>::max()));
}

LevelData parseLevel(const std::string& text, const std::string& sourceName) {
    const json root = parseJson(text, sourceName);
    if (!root.is_object()) throw LevelError(sourceName + ": expected a JSON object at the top level");
    FieldsAsked asked;
    const LevelField r(&root, sourceName, "", &asked);
    constexpr double kC = limits::kCoordinate;

    LevelData level;
    level.source = sourceName;
    (void)r["$schema"]; // where an editor finds the level schema; nothing for the game
    level.name = r["name"].text();
    level.matchSeconds = r["matchSeconds"].integer(1, limits::kMatchSeconds, level.matchSeconds);
    level.placementPattern = r["placementPattern"].integer(0, 4, level.placementPattern);

    // The map comes first: every position must lie on it.
    if (const LevelField map = r["map"]; map.present()) {
        level.mapMin = map["min"].vec3();
        level.mapMax = map["max"].vec3();
        if (level.mapMax.x <= level.mapMin.x || level.mapMax.z <= level.mapMin.z)
            map["max"].fail("a corner beyond 'min' in x and z");
    }

    for (const LevelField& spot : r["startSpots"].list(4, limits::kStartSpots, "spots"))
        level.startSpots.push_back(mapPoint(spot, level));

    // Kept for later: its slots are read further down, when the houses are known. There is no
    // present() test, so a level without "player" fails at the first lookup inside it.
    const LevelField player = r["player"];
    level.playerPosition = mapPoint(player["position"], level);
    level.slotSpacing = player["slotSpacing"].number(0.1, 10.0, level.slotSpacing);
    level.playerLayer = player["layer"].integer(0, 31, level.playerLayer);
    level.playerSpeed = player["speed"].number(0.0, 100.0, level.playerSpeed);
    level.crowdDetail = player["crowdDetail"].integer(1, kEveryMember, level.crowdDetail);

    if (const LevelField list = r["obstacles"]; list.present()) {
        for (const LevelField& o : list.list(0, limits::kObstacles, "boxes")) {
            ObstacleData d{o["center"].vec3(), o["size"].vec3(0.01, 2 * kC)};
            // Only the footprint in x and z is compared with the map, not the height. With the map
            // ending at x = 10, a box centred at 9 and 4 wide spans 7 to 11 and is refused.
            const Vec3 lo = d.center - d.size * 0.5f, hi = d.center + d.size * 0.5f;
            if (lo.x < level.mapMin.x || hi.x > level.mapMax.x || lo.z < level.mapMin.z ||
                hi.z > level.mapMax.z)
                o.fail("a box whose footprint lies inside the map (x from " +
                       range(level.mapMin.x, level.mapMax.x) + ", z from " +
                       range(level.mapMin.z, level.mapMax.z) + ")");
            level.obstacles.push_back(d);
        }
    }
    readHouses(r["houses"], level);
    // Sized once the houses and the clock are known.
    level.playerSlots =
        player["slots"].integer(0, limits::kSlots, std::min(largestCrowd(level), limits::kSlots));
    if (const LevelField list = r["layerCollisions"]; list.present()) {
        for (const LevelField& o : list.list(0, limits::kLayerRules, "rules"))
            level.layerRules.push_back(
                {o["a"].integer(0, 31), o["b"].integer(0, 31), o["collide"].boolean()});
    }
    if (const LevelField m = r["member"]; m.present()) {
        MemberData& d = level.member;
        d.speed = m["speed"].number(0.0, 100.0, d.speed);
        d.agentRadius = m["agentRadius"].number(0.05, 5.0, d.agentRadius);
        // The minimum of 0.05 also matters to the ground: buildGround makes its grid cells twice
        // this radius, so a value from the file gives cells at least 0.1 wide.
        d.triggerRadius = m["triggerRadius"].number(0.05, 5.0, d.triggerRadius);
        d.stoppingDistance = m["stoppingDistance"].number(0.0, 50.0, d.stoppingDistance);
        d.convertTime = m["convertTime"].number(0.01, 60.0, d.convertTime);
        d.distance = m["distance"].number(0.0, 1e6, d.distance);
    }

    // Has to come before the opponents, which take these as their defaults: a rival without a
    // "leaderSpeed" gets the shared one, or the built-in one when both are absent.
    if (const LevelField rivals = r["rivals"]; rivals.present()) {
        level.rivalLeaderSpeed = rivals["leaderSpeed"].number(0.0, kMaxSpeed, level.rivalLeaderSpeed);
        level.rivalMemberSpeed = rivals["memberSpeed"].number(0.0, kMaxSpeed, level.rivalMemberSpeed);
    }
    readOpponents(r["opponents"], level);
    // Unknown fields first: a misspelt field explains a doubtful value better than the other
    // way round.
    std::vector<std::string> unknown = unknownFieldWarnings(root, asked, sourceName);
    level.warnings.insert(level.warnings.begin(), unknown.begin(), unknown.end());
    return level;
}

LevelData loadLevelFile(const std::filesystem::path& file) {
    // The error-code overloads keep the filesystem library from throwing its own exceptions, so a
    // failed query ends as a LevelError like the rest.
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status))
        throw LevelError(file.string() + ": cannot be opened (no such file)");
    // A FIFO or a device would hold the game before its first line; a folder reads as nothing.
    if (!std::filesystem::is_regular_file(status))
        throw LevelError(file.string() + ": is not a regular file");
    // file_size runs first and sets `ec`, so the second operand also catches a size that could not
    // be read. The check comes before the file is loaded, so an oversized one is turned away
    // unread.
    if (std::filesystem::file_size(file, ec) > limits::kFileBytes || ec)
        throw LevelError(file.string() + ": larger than " + std::to_string(limits::kFileBytes >> 20) +
                         " MiB, too large for a level file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw LevelError(file.string() + ": cannot be opened");
    std::ostringstream text;
    // An empty file adds no characters, so parseLevel gets an empty text and the parser refuses
    // it.
    text << in.rdbuf();
    return parseLevel(text.str(), file.string());
}

std::filesystem::path defaultLevelFile() {
    return levelsFolder() / "arena.json";
}

} // namespace throng
