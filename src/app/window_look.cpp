/*
 * Translates this game's objects, teams and crowd into what the window draws. gameLook fills a
 * table of leaders, then sets callbacks that answer by object name, sprite name or colour; an
 * empty or nullopt answer means there is nothing special for that item. colourBlindPalette pairs
 * the team colours with replacement hues, and playerCrowdReach measures the player's formation.
 * The house captions and the reach both read the live PlayerBehaviour on kOurPlayer, and both cope
 * with its absence.
 */
#include "app/window_look.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "houses/capture_component.h"
#include "match/game_manager.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"
#include "player/player_behaviour.h"
#include "rules/level_objects.h"
#include "rules/saturating.h"
#include "rules/teams.h"

namespace throng {

namespace {

// One line on the starting screen: what to do and how to win.
constexpr const char* kHowToPlay = "Drag to lead your crowd \u2014 take houses \u2014 the bigger crowd wins";

// Channels run from 0 to 255 and alpha is full: bytes(0, 114, 178) gives about (0, 0.447, 0.698,
// 1).
constexpr Color bytes(int r, int g, int b) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}

} // namespace

render::Look gameLook() {
    using namespace level_objects;
    render::Look look;
    look.cameraTarget = kOurPlayer;
    for (const TeamInfo& team : kTeams) {
        if (team.leaderName.empty()) continue;
        const bool player = team.tag == kPlayerTeam;
        render::LeaderLook l;
        l.name = team.leaderName;
        l.tag = team.tag;
        // The first letter of the name the leaderboard shows, so plate and row match.
        l.letter = player ? "You" : std::string(team.displayName.substr(0, 1));
        l.color = player ? kPlayerColor : nameLabelColor(team.displayName).value_or(kGrey);
        look.leaders.push_back(l);
    }
    // Landscape: the starting screen's help and button along the top, the upgrades at the left
    // edge beside the crowd. Portrait: the upgrades go under the crowd, where nothing stands.
    look.panelPlace = [](const GameObject& go, Vec2 screen) -> std::optional<render::PanelPlace> {
        const std::string_view name = go.name();
        const bool portrait = screen.y > screen.x;
        if (name == kMatchClock) return render::PanelPlace{{0.5f, 0.0f}, 2.0f, true, {}};
        if (name == kInGameUi) return render::PanelPlace{{0.0f, 0.0f}, 1.0f, true, {}};
        if (name == kStartingUi)
            return render::PanelPlace{{0.5f, portrait ? 0.09f : 0.0f}, 1.0f, true, kHowToPlay};
        if (name == "UpgradePanel")
            return render::PanelPlace{portrait ? Vec2(0.5f, 1.0f) : Vec2(0.0f, 0.5f), 1.0f, true, {}};
        if (name == kPointsTable) return render::PanelPlace{{0.5f, 0.5f}, 1.0f, true, {}};
        if (name == "CoinDisplay") return render::PanelPlace{{1.0f, 0.0f}, 1.0f, true, {}};
        // A prefix match, so KillMessage2 lands here too; the other panels need their exact name.
        if (name.starts_with("KillMessage")) return render::PanelPlace{{0.5f, 0.16f}, 1.0f, true, {}};
        return std::nullopt;
    };
    // The results table's coin: seven frames, one turn.
    look.coinSprite = [](const std::string& sprite) -> std::optional<render::CoinSprite> {
        // The length test comes first so that sprite[4] exists. Coin0 gives 0 and Coin3 gives 3/7,
        // about 0.43 of the turn; Coin7 and CoinText are refused.
        if (sprite.size() != 5 || !sprite.starts_with("Coin") || sprite[4] < '0' || sprite[4] > '6')
            return std::nullopt;
        return render::CoinSprite{float(sprite[4] - '0') / 7.0f};
    };
    look.columnHeads = [](const GameObject& table) -> std::vector<std::string> {
        if (table.name() == kContainer) return {"Rank", "Crowd", "Coins", "Name"};
        return {};
    };
    // The leaders are copied into the callback, so it doesn't depend on this local look. The
    // summed difference over red, green and blue must stay under 0.01, about 2.5 steps of 255,
    // which absorbs rounding; alpha is ignored and the first leader that fits wins.
    look.letterFor = [leaders = look.leaders](const Color& c) -> std::string {
        for (const render::LeaderLook& l : leaders)
            if (std::abs(l.color.r - c.r) + std::abs(l.color.g - c.g) + std::abs(l.color.b - c.b) < 0.01f)
                return l.letter;
        return {};
    };
    look.caption = [](const GameObject& go) -> std::string {
        static const std::pair<std::string_view, const char*> kCaptions[] = {
            {"CoinText", "Your coins"},
            {"AwardText", "This match"},
            {"UpgradePrice", "Follower price"},
            {"HouseUpgradePrice", "House price"},
            {"CrowdText", "Starting crowd"},
            {"Coins", "Coins"},
            {kCollectButton, "Collect  (Enter)"},
            {kStartButton, "Start  (Enter)"},
            {kUpgradeCrowdButton, "One more follower"},
            {kUpgradeHouseButton, "House level up"},
            {kRestartButton, "Restart"},
        };
        // The house upgrade says what the next level brings: houses already a level up say so too.
        if (go.name() == "UpgradeHouseButton" || go.name() == "HouseLevelText") {
            // Looked up on each call, so the caption follows the current level; without a leader
            // or its PlayerBehaviour the level counts as 1.
            const GameObject* leader = go.scene().find(kOurPlayer);
            const PlayerBehaviour* crowd = leader ? leader->getComponent<PlayerBehaviour>() : nullptr;
            const int level = crowd ? crowd->houseLevelValue() : 1;
            if (go.name() == "HouseLevelText") return "House level (houses " + houseBonusText(level) + ")";
            return "House level up: houses " + houseBonusText(saturatingAdd(level, 1));
        }
        for (const auto& [name, caption] : kCaptions)
            if (go.name() == name) return caption;
        return {};
    };
    return look;
}

render::ColorMap colourBlindPalette() {
    // Hues that stay apart under red-green and blue-yellow colour blindness; the letters on
    // plates and markers still tell the teams apart where two come close.
    struct Swap {
        std::string_view name;
        Color to;
    };
    const Swap swaps[] = {
        {kPlayerName, bytes(0, 114, 178)}, {kOrmun, bytes(213, 94, 0)},  {kHollin, bytes(240, 228, 66)},
        {kKesto, bytes(0, 158, 115)},      {kDremon, bytes(30, 30, 30)}, {kPirel, bytes(204, 121, 167)},
    };
    render::ColorMap map;
    for (const Swap& s : swaps) {
        // The keys are the team's own colours, looked up by name, so a change there carries over.
        // Label colour and leaderboard tint can differ, so each found gets its own entry to the
        // same hue; a name with neither adds nothing.
        if (const auto c = nameLabelColor(s.name)) map.emplace_back(*c, s.to);
        if (const auto c = leaderboardTint(s.name)) map.emplace_back(*c, s.to);
    }
    return map;
}

float playerCrowdReach(const Scene& scene) {
    const GameObject* leader = scene.find(kOurPlayer);
    const PlayerBehaviour* crowd = leader ? leader->getComponent<PlayerBehaviour>() : nullptr;
    // A non-null crowd implies a non-null leader, so the second test can dereference it.
    if (!crowd || !leader->activeInHierarchy()) return 0.0f;
    const Vec3 at = leader->transform().position();
    // The two lists may differ in length: 30 members with 20 slots measure 20, and slots beyond
    // the crowd's size don't widen the reach.
    const std::size_t shown = std::min(crowd->totalCrowd.size(), crowd->followerTarget.size());
    float reach = 0.0f;
    for (std::size_t i = 0; i < shown; ++i)
        if (const GameObject* slot = crowd->followerTarget[i].get()) {
            const Vec3 d = slot->transform().position() - at;
            // Height is left out: a slot 3 away in x and 4 in z reaches 5 however high it lies.
            reach = std::max(reach, std::hypot(d.x, d.z));
        }
    return reach;
}

} // namespace throng
