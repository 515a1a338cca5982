#include "houses/enemy_capture.h"

namespace throng {

void EnemyCapture::firstFrame() {}
void EnemyCapture::fixedUpdate() {}
void EnemyCapture::SelectHouse() {}
void EnemyCapture::BeginCapturingProcess() {}

} // namespace throng
