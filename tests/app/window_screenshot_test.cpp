#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stb_image.h>
#include <string>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "support/level_json.h"
#include "support/temp_dir.h"

namespace {

struct ShellRun {
    int code = -1;
    std::string output;
};

ShellRun shell(const std::string& command) {
    ShellRun run;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe)) run.output += buf.data();
    const int status = ::pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(std::size_t(y) * width + x) * 3]; }
};

// Counts pixels in a rectangle that pass a test on their red, green and blue bytes.
template <class Test>
int count(const Picture& p, Test test, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = p.width;
    if (y1 < 0) y1 = p.height;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* c = p.at(x, y);
            if (test(int(c[0]), int(c[1]), int(c[2]))) ++n;
        }
    return n;
}

// Runs the game's window under Xvfb, else on SDL's offscreen driver; `env` goes before it.
ShellRun window(const std::string& env, const std::string& args) {
    const char* binary = std::getenv("THRONG_BINARY");
    const std::string game = "MESA_GL_VERSION_OVERRIDE=3.3 " + env + " " + binary + " " + args;
    ShellRun run;
    if (shell("command -v xvfb-run").code == 0)
        run = shell("xvfb-run -a -s '-screen 0 1280x720x24' env " + game);
    if (run.code != 0) run = shell("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen " + game);
    return run;
}

Picture load(const std::string& png) {
    Picture p;
    int channels = 0;
    if (unsigned char* data = stbi_load(png.c_str(), &p.width, &p.height, &channels, 3)) {
        p.rgb.assign(data, data + std::size_t(p.width) * p.height * 3);
        stbi_image_free(data);
    }
    return p;
}

// A large crowd on the move, two frames apart (the match is the same up to the first): the
// figures' limbs have swung, so their outlines differ, by more than their bodies moved.
TEST(WindowScreenshot, ALargeCrowdInMotionSwingsItsLimbsBetweenFrames) {
    if (!std::getenv("THRONG_BINARY")) GTEST_SKIP() << "THRONG_BINARY not set";
    throng::test_support::TempDir dir;
    std::filesystem::create_directories(dir / "profile");
    std::ofstream(dir / "profile" / "settings.txt") << "Levels 1\nPlayerAmount 120\nhouseLev 1\n";
    Picture frames[2];
    for (int i = 0; i < 2; ++i) {
        const std::string png = (dir / ("crowd" + std::to_string(i) + ".png")).string();
        // A fresh copy of the profile each time, so both runs start alike.
        std::filesystem::copy(dir / "profile", dir / ("p" + std::to_string(i)));
        const ShellRun run =
            window("SDL_AUDIODRIVER=dummy", "--bot --seed 8 --frames " + std::to_string(150 + 3 * i) +
                                                " --screenshot " + png + " --profile " +
                                                (dir / ("p" + std::to_string(i))).string());
        if (run.code != 0) GTEST_SKIP() << "no window could be opened:\n" << run.output;
        frames[i] = load(png);
        ASSERT_EQ(frames[i].width, 1280) << run.output;
    }
    auto blue = [](const unsigned char* c) { return c[2] > 110 && c[0] < 60 && c[1] < 60; };
    int blueBoth = 0, blueEither = 0, blueFirst = 0;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            const bool a = blue(frames[0].at(x, y)), b = blue(frames[1].at(x, y));
            blueBoth += a && b;
            blueEither += a || b;
            blueFirst += a;
        }
    ASSERT_GT(blueFirst, 3000) << "the player's crowd is not in view";
    // Outlines that changed: well beyond a still crowd's, which would match pixel for pixel.
    EXPECT_GT(blueEither - blueBoth, blueFirst / 10);
}

// Without any sound device the game plays on, silent, after one warning.
TEST(WindowAudio, WithoutASoundDevicePlaysSilentlyWithOneWarning) {
    if (!std::getenv("THRONG_BINARY")) GTEST_SKIP() << "THRONG_BINARY not set";
    throng::test_support::TempDir dir;
    const ShellRun run = window("SDL_AUDIODRIVER=no-such-device",
                                "--bot --seed 8 --frames 30 --screenshot " + (dir / "a.png").string() +
                                    " --profile " + (dir / "profile").string());
    if (run.output.find("frame time") == std::string::npos) GTEST_SKIP() << "no window:\n" << run.output;
    EXPECT_EQ(run.code, 0) << run.output;
    std::size_t warnings = 0;
    for (std::size_t at = run.output.find("no sound"); at != std::string::npos;
         at = run.output.find("no sound", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 1u) << run.output;
}

// A few hundred frames of a bot match in a real window (under Xvfb) or, without an X server,
// on SDL's offscreen driver; the newest OpenGL allowed is 3.3, so newer calls fail here. The
// seed is one whose match is still on after five seconds (rivals can end it sooner).
TEST(WindowScreenshot, ABotMatchShowsTheGroundTheTeamsAndTheClock) {
    const char* binary = std::getenv("THRONG_BINARY");
    if (!binary) GTEST_SKIP() << "THRONG_BINARY not set";
    throng::test_support::TempDir dir;
    const std::string png = (dir / "match.png").string();
    // SDL's dummy sound driver: tests open no sound device.
    const std::string game = std::string("MESA_GL_VERSION_OVERRIDE=3.3 SDL_AUDIODRIVER=dummy ") + binary +
                             " --bot --seed 8 --frames 300 --screenshot " + png + " --profile " +
                             (dir / "profile").string();
    // Only the game saying that its window could not be opened makes the next way worth a try
    // (or Xvfb failing to start, when the game never ran); any other failure, a crash included,
    // fails the test. When no way opens a window the test is skipped.
    const auto noWindow = [](const ShellRun& r) {
        return r.output.find("throng: the window could not be opened") != std::string::npos;
    };
    ShellRun run;
    std::string tried;
    if (shell("command -v xvfb-run").code == 0) {
        run = shell("xvfb-run -a -s '-screen 0 1280x720x24' env " + game);
        tried += "xvfb-run: " + run.output + "\n";
        const bool noServer = run.output.find("xvfb-run: error:") != std::string::npos;
        if (run.code != 0 && !noWindow(run) && !noServer)
            FAIL() << "the game failed under Xvfb (exit " << run.code << "):\n" << run.output;
    }
    if (run.code != 0) {
        run = shell("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen " + game);
        tried += "offscreen: " + run.output + "\n";
        if (run.code != 0 && !noWindow(run))
            FAIL() << "the game failed on the offscreen driver (exit " << run.code << "):\n" << run.output;
    }
    if (run.code != 0)
        GTEST_SKIP() << "neither Xvfb nor SDL's offscreen driver could open a window:\n" << tried;
    EXPECT_NE(run.output.find("frame time at 1280x720"), std::string::npos) << run.output;

    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(png.c_str(), &p.width, &p.height, &channels, 3);
    ASSERT_NE(data, nullptr) << "no PNG at " << png << ":\n" << run.output;
    p.rgb.assign(data, data + std::size_t(p.width) * p.height * 3);
    stbi_image_free(data);
    ASSERT_EQ(p.width, 1280);
    ASSERT_EQ(p.height, 720);
    const int all = p.width * p.height;

    // Not blank: a picture, not one flat colour.
    const int firstPixel =
        count(p, [&](int r, int g, int b) { return r == p.rgb[0] && g == p.rgb[1] && b == p.rgb[2]; });
    EXPECT_LT(firstPixel, all * 9 / 10);

    // The ground (a grass green, darker on its grid lines) fills most of the view.
    const int ground =
        count(p, [](int r, int g, int b) { return g > r + 20 && r > b + 10 && g > 100 && g < 200; });
    EXPECT_GT(ground, all * 3 / 10);

    // The player's blue crowd, and the rivals: their bodies or their edge markers.
    const int blue = count(p, [](int r, int g, int b) { return b > 140 && r < 60 && g < 60; });
    EXPECT_GT(blue, 300);
    struct Rival {
        const char* name;
        bool (*is)(int, int, int);
    };
    const Rival rivals[] = {
        {"red", [](int r, int g, int b) { return r > 180 && g < 50 && b < 50; }},
        {"yellow", [](int r, int g, int b) { return r > 180 && g > 170 && b < 60; }},
        {"green", [](int r, int g, int b) { return g > 180 && r < 60 && b < 60; }},
        {"black", [](int r, int g, int b) { return r < 20 && g < 20 && b < 20; }},
        {"pink", [](int r, int g, int b) { return r > 180 && g < 50 && b > 110 && b < 220; }},
    };
    int rivalsSeen = 0;
    std::string seen;
    for (const Rival& rival : rivals)
        if (count(p, rival.is) > 40) {
            ++rivalsSeen;
            seen += std::string(" ") + rival.name;
        }
    EXPECT_GE(rivalsSeen, 3) << "rival colours seen:" << seen;

    // The clock: white digits on a dark panel at the top centre.
    const int digits = count(
        p, [](int r, int g, int b) { return r > 225 && g > 225 && b > 225; }, 540, 0, 740, 100);
    const int panel = count(
        p, [](int r, int g, int b) { return r < 90 && g < 100 && b < 90; }, 540, 0, 740, 100);
    EXPECT_GT(digits, 150);
    EXPECT_GT(panel, 800);
}

// The window starts a run the way the headless run does: a level whose navigation can't be
// built ends it with one line naming the file and exit 1 (it used to die on an uncaught
// exception), and --record is written through a link as every output file is.
TEST(WindowRun, ALevelThatCannotBeBuiltEndsWithOneLineAndExit1) {
    const char* binary = std::getenv("THRONG_BINARY");
    if (!binary) GTEST_SKIP() << "THRONG_BINARY not set";
    throng::test_support::TempDir dir;
    const nlohmann::json at = {1.5, 0, 20};
    const nlohmann::json narrow = {{"name", "Narrow"},
                                   {"map", {{"min", {0, 0, 0}}, {"max", {3, 0, 40}}}},
                                   {"startSpots", {at, at, at, at}},
                                   {"player", {{"position", at}}},
                                   {"opponents", fiveRivals(at)}};
    std::ofstream(dir / "narrow.json") << narrow.dump();
    std::ofstream(dir / "kept.txt") << "an earlier recording\n";
    std::filesystem::create_symlink("kept.txt", dir / "record.txt");
    const std::string window = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen "
                               "MESA_GL_VERSION_OVERRIDE=3.3 " +
                               std::string(binary) + " --bot --frames 30 --screenshot " +
                               (dir / "shot.png").string() + " --profile " + (dir / "profile").string() +
                               " --record " + (dir / "record.txt").string();

    const ShellRun bad = shell(window + " --level " + (dir / "narrow.json").string());
    if (bad.output.find("the window could not be opened") != std::string::npos)
        GTEST_SKIP() << "SDL's offscreen driver could not open a window:\n" << bad.output;
    EXPECT_EQ(bad.code, 1) << bad.output;
    EXPECT_NE(bad.output.find("throng: " + (dir / "narrow.json").string() +
                              ": the navigation mesh cannot be built: "),
              std::string::npos)
        << bad.output;
    EXPECT_EQ(bad.output.find("terminate called"), std::string::npos) << bad.output;
    EXPECT_EQ(bad.output.find("frame time"), std::string::npos) << bad.output;

    // A good level: the recording replaces the file behind the link, and the link stays.
    const ShellRun good = shell(window);
    ASSERT_EQ(good.code, 0) << good.output;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "record.txt"));
    std::ifstream kept(dir / "kept.txt");
    std::string first;
    std::getline(kept, first);
    EXPECT_EQ(first.rfind("at ", 0), 0u) << first; // the bot's first press or stick change
}

} // namespace

// A $DISPLAY left over from a closed session names no server: SDL would fall back to a driver
// that shows nothing and the game would play unseen until killed. It says so and exits instead.
TEST(WindowScreenshot, AStaleDisplaySaysSoAndExitsAtOnce) {
    const char* binary = std::getenv("THRONG_BINARY");
    if (!binary) GTEST_SKIP() << "THRONG_BINARY not set";
    if (std::filesystem::exists("/tmp/.X11-unix/X97")) GTEST_SKIP() << "display :97 has a server here";
    throng::test_support::TempDir dir;
    const ShellRun run =
        shell("env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:97 ASAN_OPTIONS=detect_leaks=0 "
              "timeout 30 " +
              std::string(binary) + " --profile " + (dir / "profile").string());
    EXPECT_EQ(run.code, 1) << run.output;
    EXPECT_NE(run.output.find("no display server answers at DISPLAY=:97"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("throng --headless"), std::string::npos) << run.output;
}
