#pragma once
#include <string_view>

namespace throng {

class GameObject;

// Who owns a checkpoint house, read from its capture state: the team whose capture completed
// last and still holds it (the player's, or the opponent team the house produces for). Its
// colour is no guide: a rival fleeing from a house paints it without taking it. The team tag,
// or empty when nobody owns the house (or it has no capture components).
std::string_view houseOwner(const GameObject& house);

} // namespace throng
