#include "match/fb_intergration.h"

#include "platform/core/context.h"
#include "platform/core/scene.h"

namespace throng {

void FB_Intergration::awake() {
    if (!Instance) {
        Instance = Ref<FB_Intergration>(this);
        scene().dontDestroyOnLoad(gameObject());
    } else {
        scene().destroy(gameObject()); // goes at the end of the frame
    }
    initOrActivate();
}

void FB_Intergration::onEnable() {
    initOrActivate();
}

void FB_Intergration::initOrActivate() {
    SocialSdk* sdk = context().social.get();
    if (!sdk) return;
    if (sdk->isInitialized()) {
        sdk->activateApp();
        return;
    }
    // The SDK belongs to the context, which outlives this reporter; the callback may run after
    // a duplicate reporter is gone, so it holds the SDK and not the component.
    if (!onInitComplete_) onInitComplete_ = [sdk] { sdk->activateApp(); };
    sdk->init(onInitComplete_);
}

void FB_Intergration::OnLevelClear(std::string s, int level) {
    SocialSdk* sdk = context().social.get();
    if (!sdk) return;
    const std::string number = std::to_string(level);
    const std::string content = s + number;
    const AppEventParameters parameters{
        {"fb_content_id", content},
        {"fb_description", content},
        {"fb_success", "1"},
    };
    sdk->logAppEvent("fb_mobile_level_achieved" + number, std::nullopt, parameters);
}

} // namespace throng
