#include "crowd/member_steps.h"

#include <cstring>

#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/core/worker_pool.h"

namespace throng {

namespace {
// Below this a crowd's walk is shorter than waking the workers.
constexpr std::size_t kSharedFrom = 384;
// Members per piece handed out: long enough to keep the look-ahead ahead, short enough that a
// descheduled worker holds the others up little.
constexpr std::size_t kBlock = 128;
} // namespace

void stepMembers(const Scene& scene, std::size_t n,
                 const std::function<void(std::size_t, std::size_t)>& steps) {
    WorkerPool* pool = scene.context().workers.get();
    if (pool && pool->size() > 1 && n >= kSharedFrom) {
        pool->runBlocks(n, kBlock, [&](int, std::size_t begin, std::size_t end) { steps(begin, end); });
        return;
    }
    if (n > 0) steps(0, n);
}

void giveTexture(const std::vector<CrowdRoster::Member>& members, const std::vector<std::uint8_t>& retexture,
                 const TextureRef& texture) {
    // Most frames nobody needs it: one scan of the marks tells.
    if (retexture.empty() || std::memchr(retexture.data(), 1, retexture.size()) == nullptr) return;
    for (std::size_t i = 0; i < members.size(); ++i)
        if (retexture[i])
            if (SkinnedMeshRenderer* look = members[i].follower->myColor.get())
                look->material().mainTexture = texture;
}

} // namespace throng
