#pragma once
// The game's shared vocabulary: team tags, object names, colours, animation parameters and
// stored-setting keys. Membership of a team is only ever its tag; house ownership is only ever
// its material colour.
#include <array>
#include <limits>
#include <optional>
#include <string_view>

#include "platform/core/math.h"

namespace throng {

class Store;

// Team tags. A crowd's size is the number of active objects carrying its tag.
inline constexpr char kPlayerTeam[] = "PlayerTeam";
inline constexpr char kRedTeam[] = "RedTeam";
inline constexpr char kYellowTeam[] = "YellowTeam";
inline constexpr char kGreenTeam[] = "GreenTeam";
inline constexpr char kBlackTeam[] = "BlackTeam";
inline constexpr char kPinkTeam[] = "PinkTeam";
inline constexpr char kPurpleTeam[] = "PurpleTeam"; // counted by the results table only
inline constexpr char kOrangeTeam[] = "OrangeTeam"; // counted by the results table only

// The player's leader carries this tag (not "PlayerTeam"); no opponent leader ever does.
inline constexpr char kPTeamMaster[] = "PTeamMaster";
// Every capturable house.
inline constexpr char kCheckPoints[] = "CheckPoints";

// Leader object names; unique in a level.
inline constexpr char kOurPlayer[] = "OurPlayer";
inline constexpr char kAiRed[] = "Ai_RED";
inline constexpr char kAiYellow[] = "Ai_YELLOW";
inline constexpr char kAiGreen[] = "Ai_GREEN";
inline constexpr char kAiBlack[] = "Ai_BLACK";
inline constexpr char kAiPink[] = "Ai_Pink";

// Other objects looked up by name.
inline constexpr char kSpawnManger[] = "SpawnManger"; // carries the crowd spawner
inline constexpr char kContainer[] = "Container";     // results table: row container
inline constexpr char kTemplate[] = "Template";       // results table: row template
inline constexpr char kPosHolder[] = "PosHolder";     // results row texts
inline constexpr char kCrowdCount[] = "CrowdCount";
inline constexpr char kCoinText[] = "Coin_Text";
inline constexpr char kNameHolder[] = "NameHolder";

// Display names, as the leaderboard and the name labels show them.
inline constexpr char kPlayerName[] = "Player";
inline constexpr char kOrmun[] = "Ormun";
inline constexpr char kHollin[] = "Hollin";
inline constexpr char kKesto[] = "Kesto";
inline constexpr char kDremon[] = "Dremon";
inline constexpr char kPirel[] = "Pirel";
inline constexpr char kSelvia[] = "Selvia";
inline constexpr char kTorvel[] = "Torvel";
// The results table spells the yellow team shorter; the colour tables do not know this form.
inline constexpr char kHolin[] = "Holin";

struct TeamInfo {
    std::string_view tag;
    std::string_view leaderName; // empty: the team has no leader in a level
    std::string_view displayName;
    std::string_view resultsName;
};

// Player first, then the five opponents, then the two results-only teams.
inline constexpr std::array<TeamInfo, 8> kTeams{{
    {kPlayerTeam, kOurPlayer, kPlayerName, kPlayerName},
    {kRedTeam, kAiRed, kOrmun, kOrmun},
    {kYellowTeam, kAiYellow, kHollin, kHolin},
    {kGreenTeam, kAiGreen, kKesto, kKesto},
    {kBlackTeam, kAiBlack, kDremon, kDremon},
    {kPinkTeam, kAiPink, kPirel, kPirel},
    {kPurpleTeam, {}, kSelvia, kSelvia},
    {kOrangeTeam, {}, kTorvel, kTorvel},
}};

// The team with this tag, or null.
const TeamInfo* teamByTag(std::string_view tag);

// The rivals are the teams with a leader of their own other than the player's: the five
// opponents, red, yellow, green, black and pink in the table's order.
inline constexpr int kRivalCount = 5;
// The rival's place in that order (0 for red .. 4 for pink), or -1 when the tag is no rival's.
constexpr int rivalIndex(std::string_view tag) {
    int index = 0;
    for (const TeamInfo& team : kTeams) {
        if (team.tag == kPlayerTeam || team.leaderName.empty()) continue;
        if (team.tag == tag) return index;
        ++index;
    }
    return -1;
}
constexpr bool isRivalTag(std::string_view tag) {
    return rivalIndex(tag) >= 0;
}
static_assert(rivalIndex(kPinkTeam) == kRivalCount - 1 && !isRivalTag(kPurpleTeam));

struct ResultsRow {
    std::string_view tag;
    std::string_view name;
};

// The rows the results table builds, in its order.
inline constexpr std::array<ResultsRow, 8> kResultsRows{{
    {kRedTeam, kOrmun},
    {kYellowTeam, kHolin},
    {kGreenTeam, kKesto},
    {kBlackTeam, kDremon},
    {kPinkTeam, kPirel},
    {kPurpleTeam, kSelvia},
    {kOrangeTeam, kTorvel},
    {kPlayerTeam, kPlayerName},
}};

// Stored settings: the key, the value it reads as before it was ever written, and the values a
// reader can use. A stored value outside them is refused with a warning and reads as absent.
struct StoredKey {
    std::string_view key;
    int whenAbsent;
    int min = std::numeric_limits<int>::min();
    int max = std::numeric_limits<int>::max();
};
inline constexpr StoredKey kLevels{"Levels", 0};
inline constexpr StoredKey kPlayerScore{"PlayerScore", 0};
inline constexpr StoredKey kPlayerAmount{"PlayerAmount", 0};
inline constexpr StoredKey kUpgrade1{"Upgrade1", 0};
inline constexpr StoredKey kUpgrade2{"Upgrade2", 0};
inline constexpr StoredKey kHouseLev{"houseLev", 0};
inline constexpr StoredKey kPlayerCash{"PlayerCash", 100};
// The sound's volume in percent (read into 0..100) and whether it is muted (0 or 1).
inline constexpr StoredKey kVolume{"Volume", 80};
inline constexpr StoredKey kMuted{"Muted", 0};

// Crowd detail: members of the player's crowd past this index are drawn with the cheap model,
// which keeps huge crowds cheap on screen and still shows them whole. A level that names none
// draws up to index 200 in full; the player's choice in the profile (0: none made, the level
// decides) replaces the level's.
inline constexpr int kDefaultCrowdDetail = 200;
inline constexpr int kEveryMember = 1000000; // past any crowd a level can hold: all in full
inline constexpr StoredKey kCrowdDetail{"CrowdDetail", 0, 0, kEveryMember};

int readStored(const Store& store, const StoredKey& key);
void writeStored(Store& store, const StoredKey& key, int value);

// Team colours. Opponent colours are each leader's own `myColor`, set in the scene.
inline constexpr Color kPlayerColor{0.0f, 0.0f, 1.0f, 1.0f};
// Capture clocks of a house whose opponent owner has been eliminated.
inline constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1.0f};
// The yellow of the yellow team's name label.
inline constexpr Color kLabelYellow{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f};

// Every ownership test compares colours this way: the squared channel differences sum to
// less than 1e-10.
bool colorsEqual(const Color& a, const Color& b);

// Colours by display name; none for a name the tables do not know (including "Holin").
std::optional<Color> nameLabelColor(std::string_view displayName);
std::optional<Color> leaderboardTint(std::string_view displayName);

// Animation parameters.
inline constexpr char kForwardParam[] = "Forward";     // float, the player's leader
inline constexpr char kCapturedTrigger[] = "Captured"; // trigger, a house

} // namespace throng
