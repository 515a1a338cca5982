/*
 * Notes the first of three stop signals in a static that the run polls through received(), and
 * puts the old handlers back on destruction. That state belongs to the whole process, so only one
 * object may live at a time.
 */
#include "app/stop_signals.h"

#include <csignal>

namespace throng {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// The kind of variable the C standard lets a signal handler write.
volatile std::sig_atomic_t stopSignal = 0;
struct sigaction previous[3];

extern "C" void onStopSignal(int signal) {
    if (!stopSignal) stopSignal = signal;
}

} // namespace

StopSignals::StopSignals() {
    stopSignal = 0;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // a write under way finishes rather than fails
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &previous[i]);
}

StopSignals::~StopSignals() {
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous[i], nullptr);
}

int StopSignals::received() {
    return stopSignal;
}

} // namespace throng
