#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/cli.h"

namespace throng {

struct HeadlessRun {
    int exitCode = 0;
    double seconds = 0.0;              // game time when the match ended
    std::uint64_t stateHash = 0;       // of the scene when the match ended
    std::vector<std::string> debugLog; // the debug log's ring at the end
};

// Plays one match without a window: builds the level, releases it as the start control
// would, runs fixed 1/60 s frames until the match clock has ended the match, printing one
// progress line per second of game time and a closing line. Returns the exit code.
HeadlessRun playHeadless(const Options& options, std::ostream& out, std::ostream& err);

} // namespace throng
