/*
 * Turns a house's type and upgrade level into its capture rates, production interval and batch
 * sizes, and gathers the scene helpers that skip missing objects. Nothing is remembered between
 * calls: clocks and accumulators belong to the components that call in, such as EnemyCapture in
 * its physics steps. The upgrade's text and its actual extra members both come from
 * houseLevelRate, so the button can't promise a different rate from the one applied.
 */
#include "houses/capture_component.h"

#include "rules/teams.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>

#include "platform/core/game_object.h"

namespace throng {

// The result points at a constant table that lives as long as the program, so nobody frees it.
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
    // Zero means no production: EnemyCapture tests for an interval above zero before comparing its
    // clock, or a house without a model would produce at every step.
    return 0.0f;
}

int batchSize(HouseType type) {
    return type == HouseType::ThreeStoreys ? 2 : 1;
}

HouseBonusRate houseLevelRate(int houseLevel) {
    // Level L gives L-1 members every L+2 batches: a quarter of a member a batch at level 2, two
    // fifths at 3, a half at 4, nearing but never reaching one a batch, while the price doubles.
    // Stored values are outside input: a level far beyond any price still gives a sane rate.
    constexpr int kHighestCounted = 1000;
    // The clamp also keeps level + 2 from overflowing.
    const int level = std::clamp(houseLevel, 1, kHighestCounted);
    const int members = level - 1, batches = level + 2;
    // batches is at least 3, so the divisor is never zero. Level 4 gives 3 in 6, reduced to 1 in
    // 2; level 1 gives 0 in 3, reduced to 0 in 1.
    const int common = std::gcd(members, batches);
    return {members / common, batches / common};
}

std::string houseBonusText(int houseLevel) {
    const HouseBonusRate rate = houseLevelRate(houseLevel);
    if (rate.members == 0) return "+0 per batch";
    if (rate.members >= rate.batches) return "+" + std::to_string(rate.members / rate.batches) + " per batch";
    if (rate.members > 1)
        return "+" + std::to_string(rate.members) + " every " + std::to_string(rate.batches) + " batches";
    const int n = rate.batches;
    // 11 to 13 are tested before the last digit, because 12 ends in 2 but reads 12th.
    const char* suffix = (n % 100 >= 11 && n % 100 <= 13) ? "th"
                         : n % 10 == 1                    ? "st"
                         : n % 10 == 2                    ? "nd"
                         : n % 10 == 3                    ? "rd"
                                                          : "th";
    return "+1 every " + std::to_string(n) + suffix + " batch";
}

int houseLevelBonus(int houseLevel, int batch) {
    const HouseBonusRate rate = houseLevelRate(houseLevel);
    if (batch <= 0 || rate.members <= 0 || rate.batches <= 0) return 0;
    // Total extras after n batches, rounded down; a batch gets the growth since the one before, so
    // no fraction is lost. At level 3 (2 in 5) the totals run 0, 0, 1, 1, 2, so batches 3 and 5
    // give one each. The product needs 64 bits for large batch numbers.
    const auto upTo = [&](std::int64_t n) { return n * rate.members / rate.batches; };
    return static_cast<int>(upTo(batch) - upTo(static_cast<std::int64_t>(batch) - 1));
}

// Converting NaN or an out-of-range float to int is undefined, so those cases leave before the
// cast. 99.5 rounds to 100, which EnemyCapture already counts as a complete capture.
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

// Looks at the object's own switch only, so it can be true under an inactive parent; EnemyCapture
// judges leaders by activeInHierarchy instead.
bool isShown(const Ref<GameObject>& object) {
    const GameObject* go = object.get();
    return go && go->activeSelf();
}

GameObject* leaderForRival(int rival, const Ref<GameObject>& red, const Ref<GameObject>& yellow,
                           const Ref<GameObject>& green, const Ref<GameObject>& black,
                           const Ref<GameObject>& pink) {
    // The order must match the indices rivalIndex() hands out.
    const Ref<GameObject>* leaders[kRivalCount] = {&red, &yellow, &green, &black, &pink};
    return rival < 0 || rival >= kRivalCount ? nullptr : leaders[rival]->get();
}

// Null doesn't tell an unknown tag from a missing leader; a caller that needs the difference
// checks rivalIndex() first, as EnemyCapture::outOfPlay does.
GameObject* leaderForTag(std::string_view tag, const Ref<GameObject>& red, const Ref<GameObject>& yellow,
                         const Ref<GameObject>& green, const Ref<GameObject>& black,
                         const Ref<GameObject>& pink) {
    return leaderForRival(rivalIndex(tag), red, yellow, green, black, pink);
}

} // namespace throng
