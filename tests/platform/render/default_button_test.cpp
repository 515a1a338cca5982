#include <gtest/gtest.h>

#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/render/default_button.h"
#include "platform/ui/ui.h"

using namespace throng;

namespace {

// Enter and the gamepad's A press through the same buttons as the mouse, so only shown ones.
TEST(DefaultButton, PicksTheShownButtonWithAConfirmName) {
    struct Case {
        std::vector<const char*> buttons; // object names; a leading '-' makes it hidden
        const char* picked;               // null: none
    };
    const Case cases[] = {
        {{"UpgradeButton", "StartButton"}, "StartButton"},
        {{"-StartButton", "UpgradeButton", "GetButton"}, "GetButton"},
        {{"-StartButton", "RestartButton"}, nullptr}, // alone on screen, but no confirm name
        {{"-GetButton"}, nullptr},
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        auto ctx = Context::inMemory();
        Scene scene(*ctx);
        scene.setLevel(0, [&](Scene& s) {
            for (const char* name : c.buttons) {
                const bool hidden = name[0] == '-';
                GameObject& go = s.createObject(hidden ? name + 1 : name);
                go.addComponent<Button>();
                go.setActive(!hidden);
            }
        });
        scene.loadNow(0);
        Button* b = render::defaultButton(scene, {"start", "get"});
        const std::string got = b ? b->gameObject().name() : "none";
        EXPECT_EQ(got, c.picked ? c.picked : "none") << c.buttons.size() << " buttons";
    }
}

} // namespace
