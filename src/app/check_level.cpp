/*
 * Takes a level through stages that each depend on the one before: load the file, build it once in
 * a scene of its own, play bot matches on it, then print the results and verdicts. A stage that
 * fails ends the run through one shared lambda, which prints the reason and yields exit code 1.
 * The level is loaded once, and the build and the matches share it by reference.
 */
#include "app/check_level.h"

#include <DetourNavMesh.h>

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <ostream>
#include <thread>

#include "app/headless.h"
#include "app/match_report.h"
#include "level/level_builder.h"
#include "level/level_data.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_mesh.h"

namespace throng {

namespace {

// getMaxTiles is the mesh's capacity, not the number of tiles in use, so slots without a header
// are skipped.
int polygons(const dtNavMesh& mesh) {
    int count = 0;
    for (int i = 0; i < mesh.getMaxTiles(); ++i)
        if (const dtMeshTile* tile = mesh.getTile(i); tile && tile->header) count += tile->header->polyCount;
    return count;
}

} // namespace

// options.checkLevel must hold a path, since it is dereferenced untested. Failures are printed to
// out among the findings; err is only handed on to playMatches.
int checkLevel(const Options& options, std::ostream& out, std::ostream& err) {
    const auto began = std::chrono::steady_clock::now();
    const std::string file = options.checkLevel->string();
    auto cannotPlay = [&](const std::string& why) {
        out << "error: " << why << "\n" << file << ": the level cannot be played\n";
        return 1;
    };
    LevelData level;
    try {
        level = loadLevelFile(*options.checkLevel);
    } catch (const LevelError& e) {
        return cannotPlay(e.what());
    }
    for (const std::string& warning : level.warnings) out << "warning: " << warning << "\n";
    out << "level: " << level.name << ", a " << level.matchSeconds << " s clock, a map of "
        << (level.mapMax.x - level.mapMin.x) << " by " << (level.mapMax.z - level.mapMin.z) << ", "
        << level.houses.checkpoints.size() << " checkpoints, " << level.houses.spawnPoints.size()
        << " spawn-point houses, " << level.obstacles.size() << " obstacles\n";

    // The bake a match makes, once, to say what it made (or why it can't).
    try {
        // Declared before the scene that is built on it, so it is destroyed after it; both are
        // gone before the matches start.
        auto ctx = Context::inMemory(options.seed);
        Scene scene(*ctx);
        scene.setLevel(0, [&](Scene& s) { buildLevel(s, level); });
        scene.loadNow(0);
        const dtNavMesh* mesh = NavMeshWorld::of(scene).detourMesh();
        if (!mesh) return cannotPlay(file + ": no navigation mesh was made");
        out << "navigation mesh: " << polygons(*mesh) << " polygons\n";
    } catch (const LevelError& e) {
        return cannotPlay(e.what());
    }

    const int matches = options.report ? options.report : kCheckLevelMatches;
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one job.
    const int jobs =
        options.jobs > 0 ? options.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<MatchSummary> summaries;
    try {
        summaries = playMatches(
            matches, options.seed, jobs,
            [&](std::uint64_t seed) { return reportMatch(level, options, seed); }, &err);
    } catch (const std::exception& e) {
        return cannotPlay(e.what());
    }
    const BalanceReport report = buildReport(summaries, options.seed, level.name);
    out << reportTable(report);
    const std::vector<RuleVerdict> verdicts = balanceVerdicts(report);
    out << verdictLines(verdicts);
    const auto met =
        std::count_if(verdicts.begin(), verdicts.end(), [](const RuleVerdict& v) { return v.met; });
    out << file << ": the level plays; it meets " << met << " of " << verdicts.size() << " balance rules\n";
    if (options.timing) {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        // std::fixed and the precision stay set on the stream, so this line comes after all the
        // other figures.
        out << std::fixed << std::setprecision(2) << "timing: checked in " << wall << " s on " << jobs
            << " jobs\n";
    }
    return 0;
}

} // namespace throng
