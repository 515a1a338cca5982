/*
 * Reads a leader's crowd or crown by probing its two possible components in opposite orders, so an
 * object carrying both an Ai and a PlayerBehaviour gives the Ai's count but the PlayerBehaviour's
 * crown.
 */
#include "hud/competitor.h"

#include "opponents/ai.h"
#include "platform/core/game_object.h"
#include "player/player_behaviour.h"

namespace throng {

std::optional<int> competitorCrowd(const GameObject& leader) {
    if (const Ai* ai = leader.getComponent<Ai>()) return ai->crowd;
    if (const PlayerBehaviour* player = leader.getComponent<PlayerBehaviour>()) return player->crowd;
    return std::nullopt;
}

GameObject* competitorCrown(const GameObject& leader) {
    if (const PlayerBehaviour* player = leader.getComponent<PlayerBehaviour>()) return player->crown.get();
    if (const Ai* ai = leader.getComponent<Ai>()) return ai->crown.get();
    return nullptr;
}

} // namespace throng
