/*
 * Sets up a run and handles its output files. It reads the level, fills the context with workers,
 * store and services, loads the first match through the scene's level table, and checks and writes
 * output paths. Problems with the level or an output path are told on the caller's stream and
 * returned as an empty value or false, so the caller decides whether to go on.
 */
#include "app/run.h"

#include <cstdio>
#include <ostream>

#include "app/output_file.h"
#include "level/level_builder.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/core/worker_pool.h"
#include "platform/services/event_log.h"
#include "platform/services/file_services.h"

namespace throng {

std::optional<LevelData> loadLevelFor(const Options& options, std::ostream& err) {
    const std::filesystem::path levelFile = options.level.empty() ? defaultLevelFile() : options.level;
    try {
        LevelData level = loadLevelFile(levelFile);
        for (const std::string& warning : level.warnings) err << "throng: warning: " << warning << "\n";
        return level;
    } catch (const LevelError& e) {
        err << "throng: " << e.what() << "\n";
        return std::nullopt;
    }
}

std::shared_ptr<WorkerPool> matchWorkers(int threads) {
    if (threads <= 1) return nullptr;
    return std::make_shared<WorkerPool>(threads);
}

RunProfile openProfile(Context& ctx, const Options& options) {
    RunProfile profile;
    ctx.random.reseed(options.seed);
    ctx.workers = matchWorkers(options.threads > 0 ? options.threads : WorkerPool::defaultWorkers());
    // Mirroring is turned on before the store and the event log are given the debug log, so what
    // they say while opening reaches stderr too.
    if (options.log) ctx.log.mirrorTo(stderr);
    profile.folder = options.profile ? *options.profile : Store::defaultFolder();
    ctx.store.open(profile.folder, &ctx.log);
    profile.events = std::make_shared<EventLog>(EventLog::inProfile(profile.folder), &ctx.log);
    // The other game appends to this log; two writers would interleave their matches.
    if (ctx.store.heldByAnotherGame())
        profile.events->keepInMemory("another game is using the profile " + profile.folder.string());
    ctx.analytics = std::make_unique<FileAnalytics>(profile.events);
    ctx.social = std::make_unique<FileSocial>(profile.events);
    return profile;
}

bool loadFirstMatch(Scene& scene, const LevelData& level, SetUpMatch setUp, std::ostream& err) {
    auto match = std::make_shared<int>(0); // each level load starts the next match
    // The level is held by reference and read again at each load, so it must outlive every load of
    // this scene. The counter is shared because a std::function may be copied, and all copies must
    // go on with the same count.
    scene.setLevel(0, [&level, setUp = std::move(setUp), match](Scene& s) {
        const BuiltLevel built = buildLevel(s, level);
        setUp(s, built, ++*match);
    });
    // Only this first load is guarded here; a LevelError from a later one goes to whoever caused
    // that load.
    try {
        scene.loadNow(0);
    } catch (const LevelError& e) {
        // A level whose navigation cannot be built is a bad level: nothing was played.
        err << "throng: " << e.what() << "\n";
        return false;
    }
    return true;
}

std::filesystem::path numbered(const std::filesystem::path& file, int match, int matches) {
    if (matches <= 1) return file;
    std::filesystem::path out = file;
    // The number goes between the stem and the last extension: match 2 of 3 turns "out/a.b.svg"
    // into "out/a.b-2.svg", and "chart" into "chart-2".
    out.replace_filename(file.stem().string() + "-" + std::to_string(match) + file.extension().string());
    return out;
}

bool outputsWritable(const Options& options, std::ostream& err) {
    bool ok = true;
    const auto check = [&](const std::filesystem::path& file) {
        const auto problem = outputProblem(file);
        if (problem) err << "throng: cannot write " << file.string() << ": " << *problem << "\n";
        // One failure keeps ok false while the later files are still checked, so a run names its
        // bad paths together. The lambda returns this file's result alone, which the timeline loop
        // needs to stop.
        ok &= !problem;
        return !problem;
    };
    for (const auto* file : {&options.record, &options.summary, &options.reportJson, &options.screenshot})
        if (*file) check(**file);
    // Every match's chart; a bad folder is said once, not once a match.
    if (options.timeline)
        for (int match = 1; match <= options.matches; ++match)
            if (!check(numbered(*options.timeline, match, options.matches))) break;
    return ok;
}

bool writeOutput(const std::filesystem::path& file, const std::string& text, std::ostream& err) {
    if (const auto problem = writeOutputFile(file, text)) {
        err << "throng: cannot write " << file.string() << ": " << *problem << "\n";
        return false;
    }
    return true;
}

} // namespace throng
