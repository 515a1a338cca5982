#pragma once
// What the boards read of a leader: an opponent's controller or the player's crowd component.
#include <optional>

namespace throng {

class GameObject;

// The leader's crowd: its opponent controller's count, otherwise its player crowd component's;
// none when the object carries neither.
std::optional<int> competitorCrowd(const GameObject& leader);

// The leader's crown marker (the player crowd component's when it has one, otherwise the
// opponent controller's), or null.
GameObject* competitorCrown(const GameObject& leader);

} // namespace throng
