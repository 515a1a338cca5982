#include "app/window_look.h"

#include <cmath>
#include <string_view>

#include "match/game_manager.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"
#include "player/player_behaviour.h"
#include "rules/level_objects.h"
#include "rules/teams.h"

namespace throng {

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
    look.panelPlace = [](const GameObject& go) -> std::optional<render::PanelPlace> {
        const std::string_view name = go.name();
        if (name == kMatchClock) return render::PanelPlace{{0.5f, 0.02f}, 2.0f, true};
        if (name == kInGameUi) return render::PanelPlace{{0.01f, 0.02f}, 1.0f, true};
        if (name == kStartingUi) return render::PanelPlace{{0.5f, 0.2f}, 1.0f, true};
        if (name == "UpgradePanel") return render::PanelPlace{{0.01f, 0.5f}, 1.0f, true};
        if (name == kPointsTable) return render::PanelPlace{{0.5f, 0.5f}, 1.0f, true};
        if (name == "CoinDisplay") return render::PanelPlace{{0.99f, 0.02f}, 1.0f, true};
        if (name.starts_with("KillMessage")) return render::PanelPlace{{0.5f, 0.16f}, 1.0f, true};
        return std::nullopt;
    };
    look.letterFor = [leaders = look.leaders](const Color& c) -> std::string {
        for (const render::LeaderLook& l : leaders)
            if (std::abs(l.color.r - c.r) + std::abs(l.color.g - c.g) + std::abs(l.color.b - c.b) < 0.01f)
                return l.letter;
        return {};
    };
    look.caption = [](const GameObject& go) -> std::string {
        static const std::pair<std::string_view, const char*> kCaptions[] = {
            {"CoinText", "Coins"},
            {"UpgradePrice", "Follower price"},
            {"HouseUpgradePrice", "House price"},
            {"CrowdText", "Starting crowd"},
            {"HouseLevelText", "House level"},
            {"Coins", "Coins"},
            {kCollectButton, "Collect  (Enter)"},
            {kStartButton, "Start  (Enter)"},
            {kUpgradeCrowdButton, "One more follower"},
            {kUpgradeHouseButton, "House level up"},
            {kRestartButton, "Restart"},
        };
        for (const auto& [name, caption] : kCaptions)
            if (go.name() == name) return caption;
        return {};
    };
    return look;
}

} // namespace throng
