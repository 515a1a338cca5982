/*
 * Answers lookups over small constant tables: a team by its tag, and a label colour or leaderboard
 * tint by display name. Both colour queries share one table and one search, so a name has either
 * both colours or neither. Stored settings pass through here too, with the default and range taken
 * from the key.
 */
#include "rules/teams.h"

#include "platform/store/store.h"

namespace throng {

namespace {

struct NameColors {
    std::string_view name;
    Color label;
    Color32 tint;
};

constexpr Color bytes(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

// Labels are opaque, while the tints' alpha runs from 100 to 150.
constexpr std::array<NameColors, 8> kNameColors{{
    {kPlayerName, bytes(0, 0, 255, 255), {0, 126, 255, 106}},
    {kOrmun, bytes(255, 0, 0, 255), {255, 0, 0, 137}},
    {kHollin, kLabelYellow, {184, 186, 0, 150}},
    {kKesto, bytes(0, 255, 0, 255), {0, 255, 0, 100}},
    {kDremon, bytes(0, 0, 0, 255), {0, 0, 0, 120}},
    {kPirel, bytes(255, 0, 178, 255), {255, 0, 178, 150}},
    {kSelvia, bytes(151, 42, 238, 255), {151, 42, 238, 100}},
    {kTorvel, bytes(255, 139, 1, 255), {255, 139, 1, 100}},
}};

const NameColors* colorsFor(std::string_view name) {
    for (const auto& row : kNameColors)
        if (row.name == name) return &row;
    return nullptr;
}

} // namespace

const TeamInfo* teamByTag(std::string_view tag) {
    for (const auto& team : kTeams)
        if (team.tag == tag) return &team;
    return nullptr;
}

int readStored(const Store& store, const StoredKey& key) {
    return store.getInt(key.key, key.whenAbsent, key.min, key.max);
}

// The key's range plays no part in writing; only readStored passes it on.
void writeStored(Store& store, const StoredKey& key, int value) {
    store.setInt(key.key, value);
}

// One 8-bit step in a single channel already gives (1/255)², about 1.5e-5, far above the limit, so
// only float rounding is forgiven.
bool colorsEqual(const Color& a, const Color& b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

std::optional<Color> nameLabelColor(std::string_view displayName) {
    if (const NameColors* row = colorsFor(displayName)) return row->label;
    return std::nullopt;
}

std::optional<Color> leaderboardTint(std::string_view displayName) {
    if (const NameColors* row = colorsFor(displayName)) return row->tint.toColor();
    return std::nullopt;
}

} // namespace throng
