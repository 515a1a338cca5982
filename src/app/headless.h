#pragma once
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/cli.h"
#include "app/match_summary.h"
#include "level/level_data.h"

namespace throng {

class WorkerPool;

// Exit code of a run whose match stopped at the frame limit without the clock's end.
inline constexpr int kExitMatchDidNotEnd = 3;

struct HeadlessRun {
    int exitCode = 0;
    double seconds = 0.0;              // game time when the match ended
    std::uint64_t stateHash = 0;       // of the scene when the match ended
    std::vector<std::string> debugLog; // the debug log's ring at the end
    bool badLevel = false;             // the level could not be built: nothing was played
};

// Plays one match without a window: builds the level, releases it as the start control
// would, runs fixed 1/60 s frames until the match clock has ended the match, printing one
// progress line per second of game time and a closing line. A match that has not ended 30 s
// after its clock should have is stopped: a failure, said on `err`, exit code
// kExitMatchDidNotEnd.
// Output paths that can't be written are found before anything is played (exit 1). SIGTERM,
// SIGINT or SIGHUP stop the run after the frame under way: the finished matches' outputs are
// written and the exit code is 128 + the signal's number.
HeadlessRun playHeadless(const Options& options, std::ostream& out, std::ostream& err);
// The same with a level already read (options.level is not looked at).
HeadlessRun playLevel(const LevelData& level, const Options& options, std::ostream& out, std::ostream& err);

// A profile's stored settings, read once: every report match starts from a copy of them.
using StartingSettings = std::vector<std::pair<std::string, int>>;
// One bot match of a balance report on `seed`: a fresh in-memory profile (holding `starting`),
// nothing written anywhere. Throws std::runtime_error when the match fails or does not end.
MatchSummary reportMatch(const LevelData& level, const Options& base, std::uint64_t seed,
                         const StartingSettings& starting = {});

} // namespace throng
