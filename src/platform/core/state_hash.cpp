/*
 * Folds the frame count and the objects' names, tags, active flags and positions into one FNV-1a
 * value, in creation order, so order matters too.
 */
#include "platform/core/state_hash.h"

#include <cmath>
#include <string_view>

#include "platform/core/scene.h"

namespace throng {

namespace {
struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void text(std::string_view s) {
        bytes(s.data(), s.size());
        // The zero byte ends each text, so "ab", "c" and "a", "bc" feed different bytes.
        bytes("\0", 1);
    }
    void integer(std::int64_t v) { bytes(&v, sizeof v); }
};
} // namespace

std::uint64_t stateHash(const Scene& scene) {
    Fnv f;
    f.integer(static_cast<std::int64_t>(scene.time().frameCount));
    for (const auto& go : scene.objects()) {
        if (go->outsideGame()) continue;
        f.text(go->name());
        f.text(go->tag());
        f.integer(go->activeInHierarchy() ? 1 : 0);
        const Vec3 p = go->transform().position();
        // Rounds to thousandths: 1.2341 and 1.2344 both give 1234.
        for (int i = 0; i < 3; ++i) f.integer(std::llround(static_cast<double>(p[i]) * 1000.0));
    }
    return f.h;
}

} // namespace throng
