#include "app/headless.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <memory>
#include <ostream>
#include <thread>

#include "app/input_script.h"
#include "app/match_observer.h"
#include "app/match_report.h"
#include "app/pilot.h"
#include "app/run.h"
#include "app/stop_signals.h"
#include "app/timeline_chart.h"
#include "houses/house_owner.h"
#include "hud/high_score_table.h"
#include "hud/results_text.h"
#include "level/level_builder.h"
#include "match/counter.h"
#include "match/game_manager.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/core/state_hash.h"
#include "platform/core/worker_pool.h"
#include "platform/input/joystick.h"
#include "platform/render_model/renderers.h"
#include "platform/services/file_services.h"
#include "platform/services/recorders.h"
#include "rules/teams.h"

namespace throng {

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// How long after the results appear a run waits for the collect to load the next match.
constexpr double kCollectWait = 30.0;

std::string hex(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Lines for matches the run never reaches would otherwise be dropped without a word. Steps
// come in file order and matches never go backwards, so the first such step starts them all.
void warnUnplayedLines(const InputScript& script, const std::filesystem::path& file, int matches,
                       std::ostream& err) {
    for (const InputStep& step : script.steps)
        if (step.match > matches) {
            err << "throng: warning: " << file.string() << ":" << step.line << ": match " << step.match
                << " is past the " << matches << (matches == 1 ? " match" : " matches")
                << " this run plays (--matches); this line and the ones after it are not played\n";
            return;
        }
}

// One run: one or more matches through the real scene reload, on a context whose store and
// services the caller has set up. `out` may be null for a quiet run (the report).
struct Session {
    Session(const LevelData& l, const Options& o, const InputScript* s, std::ostream* output,
            std::ostream& errors)
        : level(l), options(o), script(s), out(output), err(errors) {}

    const LevelData& level;
    const Options& options;
    const InputScript* script = nullptr;
    std::ostream* out = nullptr;
    std::ostream& err;

    InputScript recorded;
    // Only what an output asks for is kept: a long run would otherwise grow by every match.
    bool keepSummaries = true, keepTimelines = true;
    int finished = 0;           // matches played to their end
    double playedSeconds = 0.0; // their game time from release to the end
    std::vector<MatchSummary> summaries;
    std::vector<Timeline> timelines;
    const Scene* current = nullptr; // while run() plays
    bool stopOnSignal = false;      // a stop signal ends the run after the frame under way

    double gameTime() const { return current ? current->time().time : 0.0; }

    HeadlessRun run(Context& ctx) {
        HeadlessRun result;
        Scene scene(ctx);
        current = &scene;
        struct Done {
            const Scene*& s;
            ~Done() { s = nullptr; }
        } done{current};
        int match = 0;
        const bool loaded = loadFirstMatch(
            scene, level,
            [&](Scene& s, const BuiltLevel& built, int number) {
                match = number;
                Pilot& pilot = addPilot(s, built, level, match, options.bot, options.seed,
                                        options.record ? &recorded : nullptr);
                pilot.script = script;
                pilot.autoPlay = !options.bot && !script;
            },
            err);
        if (!loaded) {
            result.exitCode = 1;
            result.badLevel = true;
            return result;
        }

        while (finished < options.matches) {
            const int number = match;
            const double loadedAt = scene.time().time;
            const std::uint64_t loads = scene.loadCount();
            MatchObserver watch(level, number, options.seed);
            // The clock counts from the start press: a match gets its length and a margin from
            // there. Until start is pressed, the run waits that long past the script's last step.
            const double grace = std::max(level.matchSeconds, 0) + 30.0;
            const double startBy = grace + lastScriptedStep(number);
            double releasedAt = -1.0;
            double endedAt = -1.0;
            int lastSecond = 0;
            while (scene.loadCount() == loads) {
                // Between frames, so the one under way has finished: a match whose end was
                // shown counts as played, even before its results are collected.
                if (stopOnSignal && StopSignals::received()) {
                    if (watch.ended()) keep(watch, ctx);
                    return interrupted(result, ctx);
                }
                scene.tick(kFrame);
                if (scene.loadCount() != loads) break; // the collect or a restart loaded the next match
                watch.frame(scene);
                const double t = scene.time().time - loadedAt;
                if (!watch.ended()) {
                    const int second = static_cast<int>(std::floor(t + 1e-9));
                    if (out && second > lastSecond) {
                        lastSecond = second;
                        progressLine(scene, second);
                    }
                    // Pressed during the frame that just ran: from that frame's start.
                    if (releasedAt < 0.0 && watch.released()) releasedAt = t - kFrame;
                    if (releasedAt < 0.0 ? t >= startBy : t - releasedAt >= grace)
                        return stopped(scene, result, t, number, releasedAt >= 0.0);
                    continue;
                }
                if (endedAt < 0.0) {
                    endedAt = t;
                    matchEnded(scene, result, t, number, ctx);
                }
                if (t - endedAt >= kCollectWait) {
                    if (number >= options.matches) break; // the last match may stay on its results
                    err << "throng: match " << number
                        << " ended but its results were never collected, so match " << number + 1
                        << " never started\n";
                    result.exitCode = kExitMatchDidNotEnd;
                    return result;
                }
            }
            keep(watch, ctx);
        }
        result.debugLog = ctx.log.lines();
        return result;
    }

    void keep(const MatchObserver& watch, const Context& ctx) {
        ++finished;
        if (keepSummaries) summaries.push_back(watch.summary(ctx.store));
        if (keepTimelines) timelines.push_back(watch.timeline());
        playedSeconds += watch.playedSeconds();
    }

    HeadlessRun& interrupted(HeadlessRun& result, const Context& ctx) {
        const int signal = StopSignals::received();
        err << "throng: stopped by signal " << signal << " after " << finished
            << (finished == 1 ? " finished match" : " finished matches") << "\n";
        result.exitCode = StopSignals::exitCode(signal);
        result.debugLog = ctx.log.lines();
        return result;
    }

    void progressLine(Scene& scene, int second) {
        const Counter* clock = GameManager::instance ? GameManager::instance->gameClock.get() : nullptr;
        std::ostream& o = *out;
        o << std::setw(4) << second << " s  clock " << std::setw(3) << (clock ? clock->_myTime : 0)
          << "  player crowd " << std::setw(3) << scene.countWithTag(kPlayerTeam) << "  blue houses "
          << std::setw(2) << playerHouses(scene);
        if (const GameObject* leader = scene.find(kOurPlayer)) {
            const Vec3 p = leader->transform().position();
            o << std::fixed << std::setprecision(1) << "  leader (" << p.x << ", " << p.z << ")"
              << std::defaultfloat;
        }
        o << "\n";
    }

    static int playerHouses(const Scene& scene) {
        int n = 0;
        for (const GameObject* house : scene.findWithTag(kCheckPoints))
            n += houseOwner(*house) == kPlayerTeam;
        return n;
    }

    void matchEnded(Scene& scene, HeadlessRun& result, double t, int number, Context& ctx) {
        const Counter* clock = GameManager::instance ? GameManager::instance->gameClock.get() : nullptr;
        result.seconds = t;
        result.stateHash = stateHash(scene);
        if (!out) return;
        if (clock && clock->pointsTable)
            if (const auto* table = clock->pointsTable->getComponent<HighScoreTable>())
                *out << resultsTableText(*table);
        *out << std::fixed << std::setprecision(2)
             << (options.matches > 1 ? "match " + std::to_string(number) + " " : "match ") << "over at " << t
             << " s: clock " << (clock ? clock->_myTime : 0) << ", levels played "
             << ctx.store.getInt(kLevels.key, kLevels.whenAbsent) << ", state " << hex(result.stateHash)
             << "\n"
             << std::defaultfloat;
    }

    // Game seconds of the script's last timed step in this match; 0 without one.
    double lastScriptedStep(int match) const {
        double last = 0.0;
        if (script)
            for (const InputStep& step : script->forMatch(match))
                if (!step.onResults) last = std::max(last, step.at);
        return last;
    }

    HeadlessRun& stopped(Scene& scene, HeadlessRun& result, double t, int number, bool started) {
        const Counter* clock = GameManager::instance ? GameManager::instance->gameClock.get() : nullptr;
        const int left = clock ? clock->_myTime : 0;
        result.seconds = t;
        result.stateHash = stateHash(scene);
        result.debugLog = scene.context().log.lines();
        if (out)
            *out << std::fixed << std::setprecision(2) << "match stopped at " << t
                 << " s without an end (clock " << left << "), state " << hex(result.stateHash) << "\n"
                 << std::defaultfloat;
        // Not a result: the clock never ran its end actions, so nothing was decided.
        err << std::fixed << std::setprecision(2) << "throng: the match did not end: stopped at " << t
            << " s of game time" << (options.matches > 1 ? " in match " + std::to_string(number) : "");
        if (started)
            err << " with the clock at " << left
                << (clock && clock->counting() ? " and still counting" : " and not counting") << "\n";
        else
            err << ": start was never pressed (the input script has no \"press start\" for it)\n";
        err << std::defaultfloat;
        result.exitCode = kExitMatchDidNotEnd;
        return result;
    }
};

} // namespace

MatchSummary reportMatch(const LevelData& level, const Options& base, std::uint64_t seed,
                         const StartingSettings& starting) {
    Options options = base;
    options.seed = seed;
    options.bot = true;
    options.matches = 1;
    Context ctx;
    for (const auto& [key, value] : starting) ctx.store.setInt(key, value);
    ctx.random.reseed(seed);
    ctx.workers = matchWorkers(options.threads); // what the report gives each match; none unless asked
    ctx.analytics = std::make_unique<RecordingAnalytics>();
    ctx.social = std::make_unique<RecordingSocial>();
    std::ostringstream quiet;
    Session session{level, options, nullptr, nullptr, quiet};
    session.keepTimelines = false;
    const HeadlessRun run = session.run(ctx);
    if (run.badLevel) {
        std::string why = quiet.str(); // "throng: <file>: <reason>\n", as the match said it
        if (why.rfind("throng: ", 0) == 0) why.erase(0, 8);
        if (!why.empty() && why.back() == '\n') why.pop_back();
        throw LevelError(why);
    }
    if (run.exitCode != 0 || session.summaries.empty())
        throw std::runtime_error("the match on seed " + std::to_string(seed) + " failed: " + quiet.str());
    return session.summaries.front();
}

namespace {

int playReport(const LevelData& level, const Options& options, std::ostream& out, std::ostream& err) {
    const int jobs =
        options.jobs > 0 ? options.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // The jobs share the cores: each match's step gets what is left over per job.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int perJob =
        std::max(1, std::min(options.threads > 0 ? options.threads : WorkerPool::defaultWorkers(),
                             cores / std::max(1, std::min(jobs, options.report))));
    Options perMatch = options;
    perMatch.threads = perJob;
    const auto began = std::chrono::steady_clock::now();
    // With --profile, the matches play as that profile's player would (its upgrades bought);
    // the profile itself is only read.
    StartingSettings starting;
    if (options.profile) {
        Store profile;
        profile.open(*options.profile);
        for (const auto& [key, value] : profile.values()) starting.emplace_back(key, value);
    }
    std::vector<MatchSummary> summaries;
    try {
        summaries = playMatches(
            options.report, options.seed, jobs,
            [&](std::uint64_t seed) { return reportMatch(level, perMatch, seed, starting); }, &err);
    } catch (const LevelError& e) {
        err << "throng: " << e.what() << "\n"; // a bad level, as a single match says it
        return 1;
    } catch (const std::exception& e) {
        err << "throng: report stopped: " << e.what() << "\n";
        return kExitMatchDidNotEnd;
    }
    const BalanceReport report = buildReport(summaries, options.seed, level.name);
    out << reportTable(report);
    if (options.reportJson && !writeOutput(*options.reportJson, toJson(report).dump(2) + "\n", err)) return 1;
    if (options.timing) {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        out << std::fixed << std::setprecision(2) << "timing: " << options.report << " matches in " << wall
            << " s on " << jobs << " jobs\n";
    }
    return 0;
}

} // namespace

HeadlessRun playHeadless(const Options& options, std::ostream& out, std::ostream& err) {
    const std::optional<LevelData> read = loadLevelFor(options, err);
    if (!read) {
        HeadlessRun run;
        run.exitCode = 1;
        return run;
    }
    const LevelData& level = *read;
    if (!outputsWritable(options, err)) {
        HeadlessRun run;
        run.exitCode = 1;
        return run;
    }
    if (options.report) {
        HeadlessRun run;
        run.exitCode = playReport(level, options, out, err);
        return run;
    }
    return playLevel(level, options, out, err);
}

HeadlessRun playLevel(const LevelData& level, const Options& options, std::ostream& out, std::ostream& err) {
    std::optional<InputScript> script;
    if (options.input) {
        try {
            script = loadInputScript(*options.input);
        } catch (const InputScriptError& e) {
            err << "throng: " << e.what() << "\n";
            HeadlessRun run;
            run.exitCode = 1;
            return run;
        }
    }

    if (script) warnUnplayedLines(*script, *options.input, options.matches, err);

    Context ctx;
    const RunProfile profile = openProfile(ctx, options);
    out << "throng " << THRONG_VERSION << ": " << level.name << ", seed " << options.seed << ", profile "
        << profile.folder.string() << "\n";

    const auto began = std::chrono::steady_clock::now();
    Session session{level, options, script ? &*script : nullptr, &out, err};
    session.keepSummaries = options.summary.has_value();
    session.keepTimelines = options.timeline.has_value();
    session.stopOnSignal = true;
    profile.events->setClock([&session] { return session.gameTime(); });
    HeadlessRun run;
    {
        const StopSignals signals;
        run = session.run(ctx);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    // What the run leaves behind is written even when it failed part way: it shows how far it got.
    bool written = true;
    if (options.record) written &= writeOutput(*options.record, formatInputScript(session.recorded), err);
    if (options.summary)
        written &= writeOutput(*options.summary,
                               summaryFile(options.seed,
                                           level.source.empty()
                                               ? level.name
                                               : std::filesystem::path(level.source).filename().string(),
                                           session.summaries)
                                       .dump(2) +
                                   "\n",
                               err);
    if (options.timeline)
        for (std::size_t i = 0; i < session.timelines.size(); ++i)
            written &= writeOutput(numbered(*options.timeline, static_cast<int>(i) + 1, options.matches),
                                   timelineSvg(session.timelines[i]), err);
    if (!written && run.exitCode == 0) run.exitCode = 1;
    if (options.timing) {
        const double played = session.playedSeconds;
        out << std::fixed << std::setprecision(2) << "timing: " << session.finished << " matches, " << wall
            << " s of wall time, " << (wall > 0 ? played / wall : 0.0) << " game seconds of play per second\n"
            << std::defaultfloat;
    }
    return run;
}

} // namespace throng
