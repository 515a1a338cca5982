#pragma once
// The player's choice of crowd detail, as the settings offer it: a few steps from the described
// 200 to every member, kept in the profile and applied to the match in play at once.
#include <array>
#include <string>

#include "rules/teams.h"

namespace throng {

class Scene;

inline constexpr std::array<int, 3> kCrowdDetailChoices{kDefaultCrowdDetail, 1000, kEveryMember};

// The detail the player's crowd is drawn with in this scene (the level's, or the player's
// choice), or the default when the scene has no player's leader.
int crowdDetailInPlay(const Scene& scene);
// The choice after `detail`: the next larger one, and after every member the first again.
int nextCrowdDetail(int detail);
// "200", "1 000", "every member".
std::string crowdDetailLabel(int detail);
// Stores the choice in the profile and draws the player's crowd with it from the next frame.
void chooseCrowdDetail(Scene& scene, int detail);

} // namespace throng
