#include "platform/core/context.h"

#include "platform/services/recorders.h"

namespace throng {

// Fills the three services with recorders and seeds the random source, leaving workers empty so
// that steps run on the caller.
std::unique_ptr<Context> Context::inMemory(std::uint64_t seed) {
    auto ctx = std::make_unique<Context>();
    ctx->random.reseed(seed);
    ctx->analytics = std::make_unique<RecordingAnalytics>();
    ctx->social = std::make_unique<RecordingSocial>();
    ctx->feedback = std::make_unique<RecordingFeedback>();
    return ctx;
}

} // namespace throng
