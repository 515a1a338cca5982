#include "houses/player_capture.h"

namespace throng {

void PlayerCapture::awake() {}
void PlayerCapture::firstFrame() {}
void PlayerCapture::fixedUpdate() {}
HouseType PlayerCapture::houseType() const {
    return HouseType::None;
}

} // namespace throng
