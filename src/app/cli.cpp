#include "app/cli.h"

#include <charconv>

namespace throng {

std::string usageLine() {
    return "usage: throng [--headless] [--bot] [--seed S] [--level FILE] [--profile DIR] [--matches N] "
           "[--input FILE] [--record FILE] [--summary FILE] [--timeline FILE] [--report N [--jobs J] "
           "[--report-json FILE]] [--timing] [--fullscreen] [--screenshot FILE [--frames N]] [--log] "
           "[--help] "
           "[--version]";
}

std::string helpText() {
    return usageLine() +
           "\n"
           "\n"
           "  --headless      play without a window (without it, the game opens one)\n"
           "  --bot           a bot plays the stick\n"
           "  --seed S        seed of the random source (a whole number; the same seed replays "
           "the same match)\n"
           "  --level FILE    level file to play (default: the bundled arena)\n"
           "  --profile DIR   folder of the stored settings and event log\n"
           "                  (default: $XDG_DATA_HOME/throng or ~/.local/share/throng)\n"
           "  --matches N     play N matches in a row, each loaded by the previous one's collect\n"
           "  --input FILE    play the input script FILE instead of the bot (see the README)\n"
           "  --record FILE   write the run's input to FILE, to replay it with --input\n"
           "  --summary FILE  write each match's crowds, results, houses and settings as JSON\n"
           "  --timeline FILE write a chart of every team's crowd over the match (SVG);\n"
           "                  with --matches, each match's file gets its number\n"
           "  --report N      play N bot matches on seeds S, S+1, ... and print a balance table\n"
           "  --jobs J        worker threads of a report (default: one per core)\n"
           "  --report-json FILE  write the report as JSON too\n"
           "  --timing        print wall-clock figures at the end\n"
           "  --fullscreen    open the window full screen (F11 switches)\n"
           "  --screenshot FILE  render N frames, save the last one as a PNG and quit\n"
           "  --frames N      frames for --screenshot (default 300)\n"
           "  --log           mirror the debug log to stderr\n"
           "  --help          show this help\n"
           "  --version       show the version\n";
}

ParseResult parseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    bool framesGiven = false;
    auto fail = [&](std::string message) {
        r.error = std::move(message);
        return r;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return nullptr;
            (void)what;
            return &args[++i];
        };
        if (a == "--help" || a == "-h") {
            r.options.help = true;
        } else if (a == "--version") {
            r.options.version = true;
        } else if (a == "--headless") {
            r.options.headless = true;
        } else if (a == "--bot") {
            r.options.bot = true;
        } else if (a == "--log") {
            r.options.log = true;
        } else if (a == "--seed") {
            const std::string* v = value("S");
            if (!v) return fail("--seed needs a value");
            std::uint64_t seed = 0;
            auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), seed);
            if (ec != std::errc() || end != v->data() + v->size())
                return fail("--seed expects a whole number from 0 to 18446744073709551615, got '" + *v + "'");
            r.options.seed = seed;
        } else if (a == "--profile") {
            const std::string* v = value("DIR");
            if (!v || v->empty()) return fail("--profile needs a folder");
            r.options.profile = *v;
        } else if (a == "--level") {
            const std::string* v = value("FILE");
            if (!v || v->empty()) return fail("--level needs a file");
            r.options.level = *v;
        } else if (a == "--matches" || a == "--report" || a == "--jobs") {
            const std::string* v = value("N");
            const int most = a == "--jobs" ? 1024 : 1000000;
            int n = 0;
            const auto [end, ec] = v ? std::from_chars(v->data(), v->data() + v->size(), n)
                                     : std::from_chars_result{nullptr, std::errc::invalid_argument};
            if (!v || ec != std::errc() || end != v->data() + v->size() || n < 1 || n > most)
                return fail(a + " expects a whole number from 1 to " + std::to_string(most) +
                            (v ? ", got '" + *v + "'" : ""));
            (a == "--matches" ? r.options.matches : a == "--report" ? r.options.report : r.options.jobs) = n;
        } else if (a == "--input" || a == "--record" || a == "--summary" || a == "--timeline" ||
                   a == "--report-json") {
            const std::string* v = value("FILE");
            if (!v || v->empty()) return fail(a + " needs a file");
            auto& slot = a == "--input"      ? r.options.input
                         : a == "--record"   ? r.options.record
                         : a == "--summary"  ? r.options.summary
                         : a == "--timeline" ? r.options.timeline
                                             : r.options.reportJson;
            slot = *v;
        } else if (a == "--timing") {
            r.options.timing = true;
        } else if (a == "--fullscreen") {
            r.options.fullscreen = true;
        } else if (a == "--screenshot") {
            const std::string* v = value("FILE");
            if (!v || v->empty()) return fail("--screenshot needs a file");
            r.options.screenshot = *v;
        } else if (a == "--frames") {
            const std::string* v = value("N");
            int frames = 0;
            const auto [end, ec] = v ? std::from_chars(v->data(), v->data() + v->size(), frames)
                                     : std::from_chars_result{nullptr, std::errc::invalid_argument};
            if (!v || ec != std::errc() || end != v->data() + v->size() || frames < 1)
                return fail("--frames expects a whole number of at least 1, got '" + (v ? *v : "") + "'");
            r.options.frames = frames;
            framesGiven = true;
        } else {
            return fail("unknown option '" + a + "'");
        }
    }
    if (r.options.input && r.options.bot) return fail("--input plays instead of the bot: use one of them");
    if (r.options.report &&
        (r.options.input || r.options.record || r.options.matches > 1 || r.options.summary ||
         r.options.timeline || r.options.screenshot || r.options.fullscreen))
        return fail("--report plays its own bot matches on in-memory profiles: it takes --seed, --jobs, "
                    "--level, --profile (read only), --report-json and --timing only");
    if (!r.options.headless && !r.options.report &&
        (r.options.input || r.options.summary || r.options.timeline || r.options.matches > 1))
        return fail("--input, --summary, --timeline and --matches are for headless runs: add --headless");
    if (!r.options.report && (r.options.jobs || r.options.reportJson))
        return fail("--jobs and --report-json go with --report");
    if (framesGiven && !r.options.screenshot) return fail("--frames goes with --screenshot");
    if (r.options.headless && (r.options.screenshot || r.options.fullscreen))
        return fail("--screenshot and --fullscreen need the window; leave out --headless");
    return r;
}

} // namespace throng
