/*
 * Reads and changes the crowd detail through the PlayerBehaviour on the object found as
 * kOurPlayer, looked up afresh on each call. Without one, reading falls back to the default.
 */
#include "player/crowd_detail.h"

#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "player/player_behaviour.h"

namespace throng {

namespace {
PlayerBehaviour* playerCrowd(const Scene& scene) {
    GameObject* leader = scene.find(kOurPlayer);
    return leader ? leader->getComponent<PlayerBehaviour>() : nullptr;
}
} // namespace

int crowdDetailInPlay(const Scene& scene) {
    const PlayerBehaviour* crowd = playerCrowd(scene);
    return crowd ? crowd->crowdDetail : kDefaultCrowdDetail;
}

int nextCrowdDetail(int detail) {
    // Relies on the choices being in ascending order: 200 gives 1000, and a level's own 500 also
    // gives 1000.
    for (int choice : kCrowdDetailChoices)
        if (choice > detail) return choice;
    return kCrowdDetailChoices.front();
}

std::string crowdDetailLabel(int detail) {
    if (detail >= kEveryMember) return "every member";
    std::string digits = std::to_string(detail);
    // Thousands apart by a space, as the game writes large counts.
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), " ");
    return digits;
}

void chooseCrowdDetail(Scene& scene, int detail) {
    // Written whether or not the scene has a leader; PlayerBehaviour::start reads it back when a
    // level begins.
    writeStored(scene.context().store, kCrowdDetail, detail);
    if (PlayerBehaviour* crowd = playerCrowd(scene)) crowd->crowdDetail = detail;
}

} // namespace throng
