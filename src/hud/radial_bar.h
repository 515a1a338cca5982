#pragma once
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/ui.h"

namespace throng {

// The two capture rings above a house. Houses and the capturing state write `current` and
// `hcurrent`; the bar draws them every frame, a full ring at `maximum`.
class RadialBar : public Component {
public:
    int maximum = 100;
    int current = 0;  // main ring
    int hcurrent = 0; // second ring
    Ref<Image> fill;
    Ref<Image> hulaFill;
    float loadTime = 0.25f; // step period of the built-in fill

    void update() override;
    void GetCurrentFill();
    void GetHCurrentFill();

    // The built-in fill, for scene bindings: one more point every loadTime, up to 100.
    // Each start runs one more fill; a stop ends every fill running.
    void StartLoading();
    void StopLoading();

private:
    Sequence MyCounter();
};

} // namespace throng
