#pragma once
#include <optional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/template.h"
#include "platform/render_model/texture.h"

namespace throng {

class GameObject;

// Creates crowd members for every team from one template. A member's team is only the tag it
// gets here; its look is the texture. Everything else is set later by its leader and itself.
// Sits on the object named "SpawnManger"; users find it by that name.
class SpawnManger : public Component {
public:
    Template enemyPrefab; // needs a Follower on its root and a skinned mesh renderer in its tree
    TextureRef blueChar;  // kept for the scene; nothing reads it

    // A new member at pos's position (a root, unrotated) that first heads for pos. An absent tag
    // means "PlayerTeam"; an empty tag is used as it is.
    void SpawnAi(GameObject* pos, TextureRef myTexture, std::optional<std::string> tag = std::nullopt);
};

} // namespace throng
