#pragma once
#include <memory>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/services/analytics.h"
#include "platform/services/feedback.h"
#include "platform/services/social.h"
#include "platform/store/store.h"

namespace throng {

class WorkerPool;

// What outlives a scene: the debug log, the random source, the stored settings and the
// outside services. The app (or a test) owns one and hands it to the scene.
struct Context {
    Log log;
    Random random;
    Store store;
    std::unique_ptr<AnalyticsService> analytics;
    std::unique_ptr<SocialSdk> social;
    // Threads the scene systems may share a step's work with; none: every step on the caller.
    std::shared_ptr<WorkerPool> workers;
    // Moments of the match for the player's senses; silent unless a window listens.
    std::unique_ptr<Feedback> feedback = std::make_unique<NoFeedback>();

    // A context with an in-memory store and recording services (and feedback), as tests use it.
    static std::unique_ptr<Context> inMemory(std::uint64_t seed = 1);
};

} // namespace throng
