#include "platform/render/default_button.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/core/scene.h"
#include "platform/ui/button.h"

namespace throng::render {

namespace {

bool namedLikeConfirm(const std::string& name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (const char* part : {"start", "collect", "next", "continue"})
        if (lower.find(part) != std::string::npos) return true;
    return false;
}

} // namespace

Button* defaultButton(const Scene& scene) {
    Button* only = nullptr;
    int shown = 0;
    for (const auto& owned : scene.objects()) {
        if (!owned->activeInHierarchy()) continue;
        Button* b = owned->getComponent<Button>();
        if (!b || !b->shown()) continue;
        if (namedLikeConfirm(owned->name())) return b;
        only = b;
        ++shown;
    }
    return shown == 1 ? only : nullptr;
}

} // namespace throng::render
