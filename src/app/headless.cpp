#include "app/headless.h"

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <ostream>

#include "app/bot_pilot.h"
#include "hud/high_score_table.h"
#include "hud/results_text.h"
#include "level/level_builder.h"
#include "match/counter.h"
#include "match/game_manager.h"
#include "match/teams.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/core/state_hash.h"
#include "platform/input/joystick.h"
#include "platform/render_model/renderers.h"
#include "platform/services/file_services.h"

namespace throng {

namespace {

constexpr float kFrame = 1.0f / 60.0f;

std::string hex(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// The match is over once the clock has shown the results table.
bool matchOver(const Counter& clock) {
    return clock.pointsTable && clock.pointsTable->activeInHierarchy();
}

// Checkpoint houses in the player's blue.
int playerHouses(const Scene& scene) {
    int n = 0;
    for (const GameObject* house : scene.findWithTag(kCheckPoints))
        if (const auto* body = house->getComponent<MeshRenderer>())
            n += colorsEqual(body->material().color, kPlayerColor);
    return n;
}

} // namespace

HeadlessRun playHeadless(const Options& options, std::ostream& out, std::ostream& err) {
    LevelData level;
    const std::filesystem::path levelFile = options.level.empty() ? defaultLevelFile() : options.level;
    try {
        level = loadLevelFile(levelFile);
    } catch (const LevelError& e) {
        err << "throng: " << e.what() << "\n";
        HeadlessRun run;
        run.exitCode = 1;
        return run;
    }
    for (const std::string& warning : level.houses.warnings) err << "throng: warning: " << warning << "\n";
    return playLevel(level, options, out, err);
}

HeadlessRun playLevel(const LevelData& level, const Options& options, std::ostream& out, std::ostream& err) {
    HeadlessRun run;
    Context ctx;
    ctx.random.reseed(options.seed);
    if (options.log) ctx.log.mirrorTo(stderr);
    const std::filesystem::path profile = options.profile ? *options.profile : Store::defaultFolder();
    ctx.store.open(profile, &ctx.log);

    Scene scene(ctx);
    auto events = std::make_shared<EventLog>(EventLog::inProfile(profile), &ctx.log);
    events->setClock([&scene] { return scene.time().time; });
    ctx.analytics = std::make_unique<FileAnalytics>(events);
    ctx.social = std::make_unique<FileSocial>(events);

    scene.setLevel(0, [&level, &options](Scene& s) {
        const BuiltLevel built = buildLevel(s, level);
        if (!options.bot) return;
        auto& bot = s.createObject("BotPilot").addComponent<BotPilot>();
        bot.stick = built.stick;
        bot.leader = &built.player->transform();
        bot.mapMin = level.mapMin;
        bot.mapMax = level.mapMax;
    });
    try {
        scene.loadNow(0);
    } catch (const LevelError& e) { // the file reads well but its level cannot be built
        err << "throng: " << e.what() << "\n";
        run.exitCode = 1;
        return run;
    }

    out << "throng " << THRONG_VERSION << ": " << level.name << ", seed " << options.seed << ", profile "
        << profile.string() << "\n";

    // The first frame starts the level; then the start control releases the match.
    scene.tick(kFrame);
    GameManager* manager = GameManager::instance.get();
    if (!manager || !manager->gameClock) {
        err << "throng: the level has no match manager with a clock\n";
        run.exitCode = 1;
        return run;
    }
    manager->GameStart();
    const Counter& clock = *manager->gameClock;

    // A clock that never runs out would hold the run for ever; stop well past its time.
    const double limit = std::max(level.matchSeconds, 0) + 30.0;
    int lastSecond = 0;
    while (!matchOver(clock) && scene.time().time < limit) {
        scene.tick(kFrame);
        const int second = static_cast<int>(std::floor(scene.time().time + 1e-9));
        if (second > lastSecond) {
            lastSecond = second;
            out << std::setw(4) << second << " s  clock " << std::setw(3) << clock._myTime
                << "  player crowd " << std::setw(3) << scene.countWithTag(kPlayerTeam) << "  blue houses "
                << std::setw(2) << playerHouses(scene);
            if (const GameObject* leader = scene.find(kOurPlayer)) {
                const Vec3 p = leader->transform().position();
                out << std::fixed << std::setprecision(1) << "  leader (" << p.x << ", " << p.z << ")"
                    << std::defaultfloat;
            }
            out << "\n";
        }
    }

    // The results table, as it reads on screen once the clock has shown it.
    if (matchOver(clock))
        if (const auto* table = clock.pointsTable->getComponent<HighScoreTable>())
            out << resultsTableText(*table);

    run.seconds = scene.time().time;
    run.stateHash = stateHash(scene);
    run.debugLog = ctx.log.lines();
    out << std::fixed << std::setprecision(2);
    if (matchOver(clock))
        out << "match over at " << run.seconds << " s: clock " << clock._myTime << ", levels played "
            << ctx.store.getInt(kLevels.key, kLevels.whenAbsent) << ", state " << hex(run.stateHash) << "\n";
    else {
        out << "match stopped at " << run.seconds << " s without an end (clock " << clock._myTime
            << "), state " << hex(run.stateHash) << "\n";
        // Not a result: the clock never ran its end actions, so nothing was decided.
        err << std::fixed << std::setprecision(2) << "throng: the match did not end: stopped at "
            << run.seconds << " s of game time with the clock at " << clock._myTime
            << (clock.counting() ? " and still counting" : " and not counting") << "\n";
        run.exitCode = kExitMatchDidNotEnd;
    }
    return run;
}

} // namespace throng
