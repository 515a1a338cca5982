#pragma once
// How a run starts and what it leaves behind, one way for the headless run and the window:
// the level file with its warnings, the profile set up on the context, the level table and
// its first load, and the output files.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/cli.h"
#include "level/level_data.h"

namespace throng {

class EventLog;
class Scene;
struct BuiltLevel;
struct Context;
class WorkerPool;

// The level the options name (the shipped arena by default), its warnings said on `err`;
// none, with the reason said, when the file can't be used.
std::optional<LevelData> loadLevelFor(const Options& options, std::ostream& err);

// The profile a run plays on, set up on `ctx`: the random source seeded, the debug log
// (mirrored to stderr with --log), the stored settings and the event log behind both outside
// services. A game that finds the profile in another game's hands keeps its events in memory,
// as the store keeps its settings.
struct RunProfile {
    std::filesystem::path folder;
    std::shared_ptr<EventLog> events;
};
// The match's worker threads (--threads, default the machine's cores up to 8) are set up too.
RunProfile openProfile(Context& ctx, const Options& options);

// The threads a match's step shares its work with (none for 1 or less).
std::shared_ptr<WorkerPool> matchWorkers(int threads);

// Puts the run's level in the scene's level table, each load building it afresh as the next
// match of the run (numbered from 1, handed to `setUp` with what was built), and loads the
// first. False, with the reason said on `err`, when the level can't be built: nothing was
// played.
using SetUpMatch = std::function<void(Scene& scene, const BuiltLevel& built, int match)>;
bool loadFirstMatch(Scene& scene, const LevelData& level, SetUpMatch setUp, std::ostream& err);

// True when every output file the options name can be written; each one that can't is said
// on `err`. Checked before anything is played.
bool outputsWritable(const Options& options, std::ostream& err);
// Writes one output file whole (see output_file.h); false with the file and the reason said
// on `err`.
bool writeOutput(const std::filesystem::path& file, const std::string& text, std::ostream& err);
// The --timeline file of one match: "timeline.svg" for a one-match run, "timeline-2.svg" for
// the second match of several.
std::filesystem::path numbered(const std::filesystem::path& file, int match, int matches);

} // namespace throng
