#include "app/headless.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <memory>
#include <ostream>
#include <thread>

#include "app/input_script.h"
#include "app/match_observer.h"
#include "app/match_report.h"
#include "app/pilot.h"
#include "app/timeline_chart.h"
#include "hud/high_score_table.h"
#include "hud/results_text.h"
#include "level/level_builder.h"
#include "match/counter.h"
#include "match/game_manager.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/core/state_hash.h"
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

// "timeline.svg" for a one-match run; "timeline-2.svg" for the second match of several.
std::filesystem::path numbered(const std::filesystem::path& file, int match, int matches) {
    if (matches <= 1) return file;
    std::filesystem::path out = file;
    out.replace_filename(file.stem().string() + "-" + std::to_string(match) + file.extension().string());
    return out;
}

bool writeFile(const std::filesystem::path& file, const std::string& text, std::ostream& err) {
    const std::filesystem::path temp = file.string() + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f << text;
        if (!f.flush()) {
            err << "throng: cannot write " << file.string() << "\n";
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        err << "throng: cannot write " << file.string() << ": " << ec.message() << "\n";
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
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
    std::vector<MatchSummary> summaries;
    std::vector<Timeline> timelines;
    const Scene* current = nullptr; // while run() plays

    double gameTime() const { return current ? current->time().time : 0.0; }

    HeadlessRun run(Context& ctx) {
        HeadlessRun result;
        Scene scene(ctx);
        current = &scene;
        struct Done {
            const Scene*& s;
            ~Done() { s = nullptr; }
        } done{current};
        int match = 0; // each level load starts the next match
        scene.setLevel(0, [&](Scene& s) {
            ++match;
            const BuiltLevel built = buildLevel(s, level);
            Pilot& pilot = addPilot(s, built, level, match, options.bot, options.seed,
                                    options.record ? &recorded : nullptr);
            pilot.script = script;
            pilot.autoPlay = !options.bot && !script;
        });
        try {
            scene.loadNow(0);
        } catch (const LevelError& e) {
            // A level whose navigation cannot be built is a bad level: nothing was played.
            err << "throng: " << e.what() << "\n";
            result.exitCode = 1;
            return result;
        }

        while (static_cast<int>(summaries.size()) < options.matches) {
            const int number = match;
            const double loadedAt = scene.time().time;
            const std::uint64_t loads = scene.loadCount();
            MatchObserver watch(level, number, options.seed);
            const double deadline = std::max(level.matchSeconds, 0) + 30.0;
            double endedAt = -1.0;
            int lastSecond = 0;
            while (scene.loadCount() == loads) {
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
                    if (t >= deadline) return stopped(scene, result, t, number);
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
            summaries.push_back(watch.summary(ctx.store));
            timelines.push_back(watch.timeline());
        }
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
            if (const auto* body = house->getComponent<MeshRenderer>())
                n += colorsEqual(body->material().color, kPlayerColor);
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

    HeadlessRun& stopped(Scene& scene, HeadlessRun& result, double t, int number) {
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
            << " s of game time" << (options.matches > 1 ? " in match " + std::to_string(number) : "")
            << " with the clock at " << left
            << (clock && clock->counting() ? " and still counting" : " and not counting") << "\n"
            << std::defaultfloat;
        result.exitCode = kExitMatchDidNotEnd;
        return result;
    }
};

// A profile's stored settings, read once: every report match starts from a copy of them.
using StartingSettings = std::vector<std::pair<std::string, int>>;

// One report match: a fresh in-memory profile (holding `starting`), nothing written anywhere.
MatchSummary reportMatch(const LevelData& level, const Options& base, std::uint64_t seed,
                         const StartingSettings& starting) {
    Options options = base;
    options.seed = seed;
    options.bot = true;
    options.matches = 1;
    Context ctx;
    for (const auto& [key, value] : starting) ctx.store.setInt(key, value);
    ctx.random.reseed(seed);
    ctx.analytics = std::make_unique<RecordingAnalytics>();
    ctx.social = std::make_unique<RecordingSocial>();
    std::ostringstream quiet;
    Session session{level, options, nullptr, nullptr, quiet};
    const HeadlessRun run = session.run(ctx);
    if (run.exitCode != 0 || session.summaries.empty())
        throw std::runtime_error("the match on seed " + std::to_string(seed) + " failed: " + quiet.str());
    return session.summaries.front();
}

int playReport(const LevelData& level, const Options& options, std::ostream& out, std::ostream& err) {
    const int jobs =
        options.jobs > 0 ? options.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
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
            [&](std::uint64_t seed) { return reportMatch(level, options, seed, starting); }, &err);
    } catch (const std::exception& e) {
        err << "throng: report stopped: " << e.what() << "\n";
        return kExitMatchDidNotEnd;
    }
    const BalanceReport report = buildReport(summaries, options.seed, level.name);
    out << reportTable(report);
    if (options.reportJson && !writeFile(*options.reportJson, toJson(report).dump(2) + "\n", err)) return 1;
    if (options.timing) {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        out << std::fixed << std::setprecision(2) << "timing: " << options.report << " matches in " << wall
            << " s on " << jobs << " jobs\n";
    }
    return 0;
}

} // namespace

std::optional<LevelData> loadLevelFor(const Options& options, std::ostream& err) {
    const std::filesystem::path levelFile = options.level.empty() ? defaultLevelFile() : options.level;
    try {
        LevelData level = loadLevelFile(levelFile);
        for (const std::string& warning : level.houses.warnings)
            err << "throng: warning: " << warning << "\n";
        return level;
    } catch (const LevelError& e) {
        err << "throng: " << e.what() << "\n";
        return std::nullopt;
    }
}

HeadlessRun playHeadless(const Options& options, std::ostream& out, std::ostream& err) {
    const std::optional<LevelData> read = loadLevelFor(options, err);
    if (!read) {
        HeadlessRun run;
        run.exitCode = 1;
        return run;
    }
    const LevelData& level = *read;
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

    Context ctx;
    ctx.random.reseed(options.seed);
    if (options.log) ctx.log.mirrorTo(stderr);
    const std::filesystem::path profile = options.profile ? *options.profile : Store::defaultFolder();
    ctx.store.open(profile, &ctx.log);
    auto events = std::make_shared<EventLog>(EventLog::inProfile(profile), &ctx.log);
    ctx.analytics = std::make_unique<FileAnalytics>(events);
    ctx.social = std::make_unique<FileSocial>(events);

    out << "throng " << THRONG_VERSION << ": " << level.name << ", seed " << options.seed << ", profile "
        << profile.string() << "\n";

    const auto began = std::chrono::steady_clock::now();
    Session session{level, options, script ? &*script : nullptr, &out, err};
    events->setClock([&session] { return session.gameTime(); });
    HeadlessRun run = session.run(ctx);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    // What the run leaves behind is written even when it failed part way: it shows how far it got.
    bool written = true;
    if (options.record) written &= writeFile(*options.record, formatInputScript(session.recorded), err);
    if (options.summary)
        written &= writeFile(*options.summary,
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
            written &= writeFile(numbered(*options.timeline, static_cast<int>(i) + 1, options.matches),
                                 timelineSvg(session.timelines[i]), err);
    if (!written && run.exitCode == 0) run.exitCode = 1;
    if (options.timing) {
        double played = 0.0;
        for (const auto& m : session.summaries) played += m.length;
        out << std::fixed << std::setprecision(2) << "timing: " << session.summaries.size() << " matches, "
            << wall << " s of wall time, " << (wall > 0 ? played / wall : 0.0)
            << " game seconds of play per second\n"
            << std::defaultfloat;
    }
    return run;
}

} // namespace throng
