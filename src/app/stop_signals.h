#pragma once

namespace throng {

// While one lives, SIGTERM, SIGINT and SIGHUP ask the run to stop instead of killing it, so
// that the frame under way finishes and the finished matches' outputs are written. The
// handlers that were there before come back when it goes.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal that asked for the stop, 0 while none has.
    static int received();
    // The exit code a run stopped by `signal` ends with, as a shell shows a killed one.
    static int exitCode(int signal) { return 128 + signal; }
};

} // namespace throng
