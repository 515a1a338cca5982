// A component whose override calls the base's step. The base step marks the step empty, which
// would drop the component from the frame loop for good, so the call must not compile.
// Built twice by expect_error.cmake: as it stands (compiles) and with THRONG_CALL_BASE_STEP.
#include "platform/core/component.h"

struct Wrapped : throng::Component {
    int steps = 0;
    void update() override {
        ++steps;
#ifdef THRONG_CALL_BASE_STEP
        Component::update();
#endif
    }
};

int main() {
    Wrapped wrapped;
    return wrapped.steps;
}
