#pragma once
// What the window needs to know about this game: its leaders, their letters and colours, the
// camera's target, the HUD panels' places and the captions of its buttons.
#include "platform/render/look.h"
#include "platform/render/palette.h"

namespace throng {

class Scene;

render::Look gameLook();

// The team colours as shown with the colour-blind palette: every colour a team is drawn in
// (its crowd, its houses, its plates, its leaderboard tint) to one of a set of hues told apart
// under the common colour-vision deficiencies.
render::ColorMap colourBlindPalette();

// How far the player's crowd reaches from its leader across the ground: the farthest formation
// slot its members are heading for, so the camera frames where the crowd stands, not members
// still walking over from a conversion. 0 while the leader is out of play.
float playerCrowdReach(const Scene& scene);

} // namespace throng
