#include "hud/radial_bar.h"

#include <cmath>

#include "rules/saturating.h"

namespace throng {

namespace {
// The built-in fill stops at this value whatever `maximum` says.
constexpr int kFull = 100;
constexpr int kMaxSteps = 100;

void showRatio(const Ref<Image>& ring, int value, int maximum) {
    Image* image = ring.get();
    if (!image) return;
    const float ratio = static_cast<float>(value) / static_cast<float>(maximum);
    // A scene with maximum 0 shows an empty ring for 0 rather than an undefined fill.
    image->setFillAmount(std::isnan(ratio) ? 0.0f : ratio);
}
} // namespace

void RadialBar::update() {
    GetCurrentFill();
    GetHCurrentFill();
}

void RadialBar::GetCurrentFill() {
    showRatio(fill, current, maximum);
}

void RadialBar::GetHCurrentFill() {
    showRatio(hulaFill, hcurrent, maximum);
}

void RadialBar::StartLoading() {
    startSequence(MyCounter());
}

void RadialBar::StopLoading() {
    // Started twice, the bar runs two fills; stopping ends both. The fill is the only
    // sequence a bar ever runs.
    stopAllSequences();
}

Sequence RadialBar::MyCounter() {
    for (int step = 0; step < kMaxSteps; ++step) {
        co_await wait(loadTime);
        current = saturatingAdd(current, 1); // the houses may have left any value here
        if (current == kFull) co_return;
    }
}

} // namespace throng
