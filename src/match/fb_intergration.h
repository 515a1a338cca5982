#pragma once
#include <functional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace throng {

class SocialSdk;

// Reports level starts and ends to the social network's app-event log. The first one created
// in a run is kept across scene loads; any later one removes itself.
class FB_Intergration : public Component {
public:
    // The kept reporter, or null before one was created.
    static FB_Intergration* instance() { return Instance.get(); }

    void awake() override;
    void onEnable() override;

    // Logs "fb_mobile_level_achieved<level>" with the text-and-level parameters.
    void OnLevelClear(std::string s, int level);

private:
    void initOrActivate();

    static inline thread_local Ref<FB_Intergration> Instance;
    // Made on the first initialisation request and handed to every later one.
    std::function<void()> onInitComplete_;
};

} // namespace throng
