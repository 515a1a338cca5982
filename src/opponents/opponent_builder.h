#pragma once
#include <span>
#include <string>

#include "opponents/opponent_setup.h"

namespace throng {

class Ai;
class GameObject;
class Scene;
class Transform;

// A rival leader ready to play: tagged with its team (so it counts in its own crowd), a
// path-planned navigation agent, an animation controller, its controller `Ai` with the team's
// tag, colour, layer and textures, and formation slots. The slots are
// children of the leader and travel with it; the leader never turns, so a big crowd's outer
// rings never swing round. The markers the controller switches (crown, off-screen indicator,
// name plate, kill message) come with the HUD (buildHud).
Ai& buildOpponent(Scene& scene, const OpponentSetup& setup);

// Every rival's candidate targets: the player's leader and the other rivals.
void linkOpponents(std::span<Ai* const> rivals, GameObject* player);

} // namespace throng
