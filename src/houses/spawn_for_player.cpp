#include "houses/spawn_for_player.h"

namespace throng {

void SpawnForPlayer::start() {}
void SpawnForPlayer::onTriggerEnter(Collider&) {}
void SpawnForPlayer::onTriggerExit(Collider&) {}
void SpawnForPlayer::EnemySpawning() {}

} // namespace throng
