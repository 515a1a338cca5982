/*
 * Finds the button a key press stands for by walking the scene's objects in order and returning
 * the first live button whose object name begins with a wanted word, compared in lower case.
 */
#include "platform/render/default_button.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace throng::render {

namespace {

bool startsWithAny(const std::string& name, const std::vector<std::string_view>& names) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (std::string_view part : names) {
        std::string p(part);
        std::transform(p.begin(), p.end(), p.begin(), [](unsigned char c) { return std::tolower(c); });
        // Searching back from position 0 can match only at the very start; an empty word would
        // match every name.
        if (lower.rfind(p, 0) == 0) return true;
    }
    return false;
}

} // namespace

Button* defaultButton(const Scene& scene, const std::vector<std::string_view>& names) {
    for (const auto& owned : scene.objects()) {
        if (!owned->activeInHierarchy()) continue;
        Button* b = owned->getComponent<Button>();
        if (b && b->isActiveAndEnabled() && startsWithAny(owned->name(), names)) return b;
    }
    return nullptr;
}

} // namespace throng::render
