/*
 * Passes each misuse message to one atomically swapped handler, by default a stderr print that
 * also aborts unless NDEBUG is defined.
 */
#include "platform/core/misuse.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace throng {

namespace {

void stopInDebug(std::string_view message) {
    std::fprintf(stderr, "throng: engine misuse: %.*s\n", static_cast<int>(message.size()), message.data());
#ifndef NDEBUG
    std::abort();
#endif
}

std::atomic<MisuseHandler> handler{&stopInDebug};

} // namespace

void reportMisuse(std::string_view message) {
    handler.load()(message);
}

MisuseHandler setMisuseHandler(MisuseHandler next) {
    // Null becomes the default, so reportMisuse can call without checking.
    return handler.exchange(next ? next : &stopInDebug);
}

} // namespace throng
