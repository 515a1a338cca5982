#include "houses/house_owner.h"

#include "houses/enemy_capture.h"
#include "houses/player_capture.h"
#include "platform/core/game_object.h"
#include "rules/teams.h"

namespace throng {

std::string_view houseOwner(const GameObject& house) {
    if (const auto* player = house.getComponent<PlayerCapture>(); player && player->Captured)
        return kPlayerTeam;
    // A rival's capture of an opponent-owned house pauses the owner's production but leaves it
    // the owner until the capture completes.
    if (const auto* rival = house.getComponent<EnemyCapture>()) return rival->tagOfChar;
    return {};
}

} // namespace throng
