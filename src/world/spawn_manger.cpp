#include "world/spawn_manger.h"

#include "crowd/follower.h"
#include "platform/core/scene.h"
#include "platform/render_model/renderers.h"
#include "rules/teams.h"

namespace throng {

void SpawnManger::SpawnAi(GameObject* pos, TextureRef myTexture, std::optional<std::string> tag) {
    // Nothing to place at or nothing to copy: no member rather than a crash.
    if (!pos || !enemyPrefab) return;
    GameObject& member = scene().instantiate(enemyPrefab, pos->transform().position(), identityRotation());
    member.setTag(tag ? std::move(*tag) : std::string(kPlayerTeam));
    if (Follower* follower = member.getComponent<Follower>()) follower->target.set(&pos->transform());
    if (auto* body = member.getComponentInChildren<SkinnedMeshRenderer>())
        body->material().mainTexture = std::move(myTexture);
}

} // namespace throng
