#include "app/cli.h"

#include <charconv>

namespace throng {

std::string usageLine() {
    return "usage: throng [--headless] [--bot] [--seed S] [--level FILE] [--profile DIR] [--log] [--help] "
           "[--version] [--fullscreen] [--screenshot FILE [--frames N]]";
}

std::string helpText() {
    return usageLine() + "\n"
                         "\n"
                         "  --headless      play without a window (without it, the game opens one)\n"
                         "  --bot           a bot plays the stick\n"
                         "  --seed S        seed of the random source (a whole number; the same seed replays "
                         "the same match)\n"
                         "  --level FILE    level file to play (default: the bundled arena)\n"
                         "  --profile DIR   folder of the stored settings and event log\n"
                         "                  (default: $XDG_DATA_HOME/throng or ~/.local/share/throng)\n"
                         "  --log           mirror the debug log to stderr\n"
                         "  --help          show this help\n"
                         "  --version       show the version\n"
                         "  --fullscreen    open the window full screen (F11 switches)\n"
                         "  --screenshot FILE  render N frames, save the last one as a PNG and quit\n"
                         "  --frames N      frames for --screenshot (default 300)\n";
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
    if (framesGiven && !r.options.screenshot) return fail("--frames goes with --screenshot");
    if (r.options.headless && (r.options.screenshot || r.options.fullscreen))
        return fail("--screenshot and --fullscreen need the window; leave out --headless");
    return r;
}

} // namespace throng
