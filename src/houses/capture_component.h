#pragma once
// The house rules every house component and the rivals' capture share: the house types with
// their capture and production rates and time-outs, the rounding of progress values, the
// retexturing of a house's storeys and the scene writes that tolerate a missing piece.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/render_model/renderers.h"
#include "platform/ui/ui.h"

namespace throng {

// Both capture components carry a field named `start` (a capture is running), which hides the
// first-frame hook of the same name; they take their first frame through firstFrame() instead.
class CaptureComponent : public Component {
protected:
    virtual void firstFrame() {}

private:
    void start() final { firstFrame(); }
};

// The storey count a house shows, told by which of its three models is active.
enum class HouseType : std::uint8_t { None, OneStorey, TwoStoreys, ThreeStoreys };

// Rate (progress units per second) and time-out (seconds) of a capture clock.
struct CaptureRow {
    float cCompare;
    float timer;
};
struct CaptureRates {
    CaptureRow neutral; // nobody else owns the house
    CaptureRow owned;   // the other side owns it
};
// Per house type; rate × time-out reaches 100 (or 105) just as the clock times out.
inline constexpr CaptureRates kOneStoreyRates{{1.0f, 100.0f}, {3.0f, 35.0f}};
inline constexpr CaptureRates kTwoStoreyRates{{2.0f, 50.0f}, {4.0f, 25.0f}};
inline constexpr CaptureRates kThreeStoreyRates{{3.0f, 35.0f}, {5.0f, 20.0f}};
// Null when no model is active: the clock then keeps its rate and time-out.
const CaptureRates* captureRates(HouseType type);

// Where a capture clock restarts: a little above empty after a completed capture, lower when
// the clock timed out.
inline constexpr float kAfterCapture = 0.6f;
inline constexpr float kAfterTimeOut = 0.2f;

// Progress per second of an owned house's production clock, set when the house is captured.
inline constexpr float kOneStoreyProductionRate = 7.0f;
inline constexpr float kTallerProductionRate = 10.0f; // two or three storeys

// Seconds between two batches of members of an owned house; 0 when no model is active.
float productionInterval(HouseType type);
// Members per batch: one for one or two storeys, two for three.
int batchSize(HouseType type);
// The player's house upgrade: every house the player owns gives `members` more every `batches`
// of its batches (in lowest terms). One more a batch per level doubled a small house's output
// and made the player's win nearly certain, so the bonus grows slower than the level.
struct HouseBonusRate {
    int members = 0;
    int batches = 1;
    bool operator==(const HouseBonusRate&) const = default;
};
HouseBonusRate houseLevelRate(int houseLevel);
// The rate as the upgrade button says it: "+1 every 4th batch", "+2 every 5 batches".
std::string houseBonusText(int houseLevel);
// Extra members in the house's batch number `batch` (1: the batch given at the capture), the
// rate's members spread evenly over its batches; 0 at house level 1 and for batch 0 or less.
int houseLevelBonus(int houseLevel, int batch);

// A progress accumulator as the bar shows it: nearest integer, halfway to even. Values beyond
// the integer range saturate rather than overflow.
int progressValue(float accumulator);

// Small scene writes that tolerate a missing piece of the house.
void paint(const Ref<Image>& image, const Color& color);
void giveTexture(const Ref<MeshRenderer>& renderer, const TextureRef& texture);
void setShown(const Ref<GameObject>& object, bool shown);
bool isShown(const Ref<GameObject>& object); // present and active itself

// A three-storey model takes its owner's look: storey one, both renderers of storey two, and
// storey three. `House` is any house component holding the renderers mrS1, mrS2, mrS2b, mrS3.
template <class House>
void textureStoreys(const House& house, const TextureRef& first, const TextureRef& second,
                    const TextureRef& third) {
    giveTexture(house.mrS1, first);
    giveTexture(house.mrS2, second);
    giveTexture(house.mrS2b, second);
    giveTexture(house.mrS3, third);
}

// The opponent leader a house found for a team tag (the leaders in team order: red, yellow,
// green, black, pink); null for any other tag or a leader gone.
// The same by the rival's index (rivalIndex()); null outside 0 to 4.
GameObject* leaderForRival(int rival, const Ref<GameObject>& red, const Ref<GameObject>& yellow,
                           const Ref<GameObject>& green, const Ref<GameObject>& black,
                           const Ref<GameObject>& pink);
GameObject* leaderForTag(std::string_view tag, const Ref<GameObject>& red, const Ref<GameObject>& yellow,
                         const Ref<GameObject>& green, const Ref<GameObject>& black,
                         const Ref<GameObject>& pink);

} // namespace throng
