/*
 * Turns the command line into an Options value or one error message, and builds the usage and help
 * texts. Parsing has two phases: a loop reads the words one by one and checks each value by
 * itself, then a row of tests refuses options that don't go together. The first problem found ends
 * the parse. The option table feeds both the help text and the test for which options take a
 * value, so it has to stay in step with the branches of the loop.
 */
#include "app/cli.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>

namespace throng {

namespace {

// A new option needs a row of this type as well as a branch in parseCommandLine. Without the row
// it is missing from the help, and its "--name=value" form is refused as unknown even though the
// two-word form works.
struct OptionHelp {
    const char* name;
    const char* value; // empty for a flag
    const char* text;
};

// Every option, one line of help each; the manual page is made from these lines too.
constexpr OptionHelp kOptions[] = {
    {"--headless", "", "play without a window (without it, the game opens one)"},
    {"--bot", "", "a bot plays the stick"},
    {"--seed", "S", "seed of the random source (a whole number; the same seed replays the same match)"},
    {"--level", "FILE", "level file to play (default: the bundled arena)"},
    {"--check-level", "FILE", "check a level file, play a bot report on it and judge its balance"},
    {"--profile", "DIR", "folder of the stored settings and event log (default: $XDG_DATA_HOME/throng)"},
    {"--matches", "N", "play N matches in a row, each loaded by the previous one's collect"},
    {"--input", "FILE", "play the input script FILE instead of the bot (see the README)"},
    {"--record", "FILE", "write the run's input to FILE, to replay it with --input"},
    {"--summary", "FILE", "write each match's crowds, results, houses and settings as JSON"},
    {"--timeline", "FILE",
     "write an SVG chart of every team's crowd over each match (numbered with --matches)"},
    {"--threads", "N", "threads sharing one match's crowd step (default: the cores, at most 8; same match)"},
    {"--report", "N", "play N bot matches on seeds S, S+1, ... and print a balance table"},
    {"--jobs", "J", "worker threads of a report (default: one per core)"},
    {"--report-json", "FILE", "write the report as JSON too"},
    {"--timing", "", "print wall-clock figures at the end"},
    {"--fullscreen", "", "open the window full screen (F11 switches)"},
    {"--screenshot", "FILE", "render N frames, save the last one as a PNG and quit"},
    {"--frames", "N", "frames for --screenshot (default 300)"},
    {"--log", "", "mirror the debug log to stderr"},
    {"--help", "", "show this help"},
    {"--version", "", "show the version"},
};

// False for an unknown name as well as for a flag; the parser tells the two apart afterwards to
// word its error.
bool takesValue(std::string_view name) {
    for (const OptionHelp& o : kOptions)
        if (name == o.name) return *o.value != '\0';
    return false;
}

} // namespace

std::string usageLine() {
    return "usage: throng [--headless] [--bot] [--seed S] [--level FILE] [--profile DIR] [--matches N] "
           "[--input FILE] [--record FILE] [--summary FILE] [--timeline FILE] [--threads N] [--report N "
           "[--jobs J] "
           "[--report-json FILE]] [--check-level FILE] [--timing] [--fullscreen] [--screenshot FILE "
           "[--frames N]] [--log] [--help] [--version]";
}

std::string helpText() {
    std::string out = usageLine() + "\n\n";
    for (const OptionHelp& o : kOptions) {
        std::string left = std::string("  ") + o.name + (*o.value ? std::string(" ") + o.value : "");
        // Pads the left column to 22 characters, but leaves at least two spaces after a long
        // entry. "  --seed S" has 10 characters and grows to 22; "  --check-level FILE" has 20 and
        // just fits, so a longer entry would push its text out of line.
        left.resize(std::max<std::size_t>(left.size() + 2, 22), ' ');
        out += left + o.text + "\n";
    }
    return out + "\nAn option's value follows it as the next word or after '=': --seed 5 or --seed=5.\n";
}

// On failure the result still carries the options read up to that point, so a caller has to look
// at error before using them. An empty args gives the defaults and no error.
ParseResult parseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    bool framesGiven = false;
    auto fail = [&](std::string message) {
        r.error = std::move(message);
        return r;
    };
    std::set<std::string> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // "--seed=5" is "--seed 5".
        std::string a = args[i];
        // Made anew for each argument. The pointer that value() returns may point into it, so it
        // must be used or copied within the same turn of the loop.
        std::optional<std::string> inlineValue;
        // Only the first '=' splits, so "--level=a=b" gives the value "a=b". Words that don't
        // start with "--" are left whole.
        if (const std::size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = a.substr(eq + 1);
            a.erase(eq);
            // Without this test "--bot=1" would be taken as plain "--bot" and its value dropped
            // without a word.
            if (!takesValue(a)) {
                const bool known = std::any_of(std::begin(kOptions), std::end(kOptions),
                                               [&](const OptionHelp& o) { return a == o.name; });
                return fail(known ? a + " takes no value" : "unknown option '" + args[i] + "'");
            }
        }
        // A second value would silently win over the first; say which flag came twice.
        if (!given.insert(a == "-h" ? "--help" : a).second) return fail(a + " is given more than once");
        // Fetches the current option's value, or null when there is none. Taking the next word
        // also advances i, so the loop doesn't read that word again as an option; call it once per
        // option.
        auto value = [&](const char* what) -> const std::string* {
            (void)what;
            if (inlineValue) return &*inlineValue;
            // A next word starting with "--" counts as an option, so "--level --bot" reports a
            // missing file. A value that does start that way has to be given after '='.
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return nullptr;
            return &args[++i];
        };
        // Parsing goes on after this, so a mistake elsewhere on the line is still reported as an
        // error.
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
            // from_chars stops at the first character that is not a digit, so the end test is what
            // refuses "5x"; ec covers an empty word and a number too big for 64 bits.
            if (ec != std::errc() || end != v->data() + v->size())
                return fail("--seed expects a whole number from 0 to 18446744073709551615, got '" + *v + "'");
            r.options.seed = seed;
        } else if (a == "--profile") {
            const std::string* v = value("DIR");
            // "--profile=" yields a pointer to an empty string rather than null, so both cases are
            // tested.
            if (!v || v->empty()) return fail("--profile needs a folder");
            r.options.profile = *v;
        } else if (a == "--level") {
            const std::string* v = value("FILE");
            if (!v || v->empty()) return fail("--level needs a file");
            r.options.level = *v;
        } else if (a == "--check-level") {
            const std::string* v = value("FILE");
            if (!v || v->empty()) return fail("--check-level needs a file");
            r.options.checkLevel = *v;
        } else if (a == "--matches" || a == "--report" || a == "--jobs" || a == "--threads") {
            const std::string* v = value("N");
            const int most = a == "--jobs" ? 1024 : a == "--threads" ? 64 : 1000000;
            int n = 0;
            // A missing value is turned into a failed conversion, so one test below handles it
            // together with bad numbers.
            const auto [end, ec] = v ? std::from_chars(v->data(), v->data() + v->size(), n)
                                     : std::from_chars_result{nullptr, std::errc::invalid_argument};
            // Refusing 0 keeps it free to mean "not given" for report, jobs and threads. "--jobs
            // 2000" fails with "--jobs expects a whole number from 1 to 1024, got '2000'".
            if (!v || ec != std::errc() || end != v->data() + v->size() || n < 1 || n > most)
                return fail(a + " expects a whole number from 1 to " + std::to_string(most) +
                            (v ? ", got '" + *v + "'" : ""));
            (a == "--matches"  ? r.options.matches
             : a == "--report" ? r.options.report
             : a == "--jobs"   ? r.options.jobs
                               : r.options.threads) = n;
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
            // Remembered separately, because "--frames 300" leaves the same value as the default
            // and could not be noticed afterwards.
            framesGiven = true;
        } else {
            return fail("unknown option '" + a + "'");
        }
    }
    if (r.options.checkLevel) {
        // Starts from the defaults and copies over just the options that are permitted here; any
        // other field that differs from its default makes the comparison fail. A field added to
        // Options is therefore refused with --check-level until it is copied here too.
        Options allowed;
        allowed.checkLevel = r.options.checkLevel;
        allowed.seed = r.options.seed;
        allowed.report = r.options.report;
        allowed.jobs = r.options.jobs;
        allowed.timing = r.options.timing;
        allowed.log = r.options.log;
        allowed.help = r.options.help;
        allowed.version = r.options.version;
        if (allowed != r.options)
            return fail(
                "--check-level plays its own bot report: it takes --seed, --report N (matches, default " +
                std::to_string(kCheckLevelMatches) + "), --jobs, --timing and --log only");
        // Leaves before the general rules, which would refuse --jobs without --report, a pair
        // allowed here.
        return r;
    }
    if (r.options.input && r.options.bot) return fail("--input plays instead of the bot: use one of them");
    if (r.options.report &&
        (r.options.input || r.options.record || r.options.matches > 1 || r.options.summary ||
         r.options.timeline || r.options.screenshot || r.options.fullscreen))
        return fail("--report plays its own bot matches on in-memory profiles: it takes --seed, --jobs, "
                    "--threads, --level, --profile (read only), --report-json and --timing only");
    // --record and --bot are not in this list, so both are accepted for a run in the window.
    if (!r.options.headless && !r.options.report &&
        (r.options.input || r.options.summary || r.options.timeline || r.options.matches > 1))
        return fail("--input, --summary, --timeline and --matches are for headless runs: add --headless");
    // Works because 0 jobs can only mean that the option was not given.
    if (!r.options.report && (r.options.jobs || r.options.reportJson))
        return fail("--jobs and --report-json go with --report");
    if (framesGiven && !r.options.screenshot) return fail("--frames goes with --screenshot");
    // By now --report has already excluded both window options, so this concerns single runs.
    if (r.options.headless && (r.options.screenshot || r.options.fullscreen))
        return fail("--screenshot and --fullscreen need the window; leave out --headless");
    return r;
}

} // namespace throng
