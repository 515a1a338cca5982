#include "houses/capture_component.h"

#include "rules/teams.h"

#include <algorithm>
#include <limits>

#include "platform/core/game_object.h"

namespace throng {

const CaptureRates* captureRates(HouseType type) {
    switch (type) {
    case HouseType::OneStorey:
        return &kOneStoreyRates;
    case HouseType::TwoStoreys:
        return &kTwoStoreyRates;
    case HouseType::ThreeStoreys:
        return &kThreeStoreyRates;
    case HouseType::None:
        break;
    }
    return nullptr;
}

float productionInterval(HouseType type) {
    switch (type) {
    case HouseType::OneStorey:
        return 15.0f;
    case HouseType::TwoStoreys:
    case HouseType::ThreeStoreys:
        return 10.0f;
    case HouseType::None:
        break;
    }
    return 0.0f;
}

int batchSize(HouseType type) {
    return type == HouseType::ThreeStoreys ? 2 : 1;
}

int houseLevelBonus(int houseLevel) {
    // Stored values are outside input: a level far beyond any price still spawns a sane batch.
    constexpr int kMostExtra = 20;
    return std::clamp(houseLevel - 1, 0, kMostExtra);
}

int progressValue(float accumulator) {
    // Not a number shows as empty; far beyond the ring's range saturates.
    if (std::isnan(accumulator)) return 0;
    constexpr float kHigh = 2147483520.0f; // largest float below 2^31
    if (accumulator >= kHigh) return std::numeric_limits<int>::max();
    if (accumulator <= -kHigh) return std::numeric_limits<int>::min();
    // The default rounding mode rounds halfway values to the even neighbour.
    return static_cast<int>(std::nearbyint(accumulator));
}

void paint(const Ref<Image>& image, const Color& color) {
    if (Image* i = image.get()) i->color = color;
}

void giveTexture(const Ref<MeshRenderer>& renderer, const TextureRef& texture) {
    if (MeshRenderer* r = renderer.get()) r->material().mainTexture = texture;
}

void setShown(const Ref<GameObject>& object, bool shown) {
    if (GameObject* go = object.get()) go->setActive(shown);
}

bool isShown(const Ref<GameObject>& object) {
    const GameObject* go = object.get();
    return go && go->activeSelf();
}

GameObject* leaderForTag(std::string_view tag, const Ref<GameObject>& red, const Ref<GameObject>& yellow,
                         const Ref<GameObject>& green, const Ref<GameObject>& black,
                         const Ref<GameObject>& pink) {
    const Ref<GameObject>* leaders[kRivalCount] = {&red, &yellow, &green, &black, &pink};
    const int rival = rivalIndex(tag);
    return rival < 0 ? nullptr : leaders[rival]->get();
}

} // namespace throng
