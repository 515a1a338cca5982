#include "app/window.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "app/input_script.h"
#include "app/pilot.h"
#include "app/run.h"
#include "app/window_feel.h"
#include "app/window_look.h"
#include "level/level_builder.h"
#include "platform/core/context.h"
#include "platform/core/scene.h"
#include "platform/core/worker_pool.h"
#include "platform/input/joystick.h"
#include "platform/input/sdl_input.h"
#include "platform/render/camera.h"
#include "platform/render/default_button.h"
#include "platform/render/gl_hud.h"
#include "platform/render/gl_scene.h"
#include "platform/render/gl_window.h"
#include "platform/render/scene_view.h"
#include "platform/services/event_log.h"
#include "platform/ui/camera.h"
#include "platform/ui/pause_menu.h"
#include "platform/ui/ui.h"
#include "player/crowd_detail.h"
#include "rules/teams.h"

namespace throng {

namespace {

constexpr float kFixedFrame = 1.0f / 60.0f;
// After a stall (a dragged window, a slow disk) the game catches up by at most this much, so
// that a long frame never moves crowds so far in one go that they scatter.
constexpr float kLongestFrame = 1.0f / 20.0f;
constexpr auto kShortestFrame = std::chrono::microseconds(1'000'000 / 240);

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * double(v.size() - 1) + 0.5))];
}

// The scene's cameras project onto the window: their screen is its size in points, the
// units the HUD is drawn in. Found once per loaded level. The window also stands them where
// its follow camera frames the crowd, so the pointers they place sit where the picture shows;
// headless runs never move them (the view is no part of a match's state).
class CameraFit {
public:
    void fit(Scene& scene, Vec2 size, bool rescan = false) {
        if (rescan || scene.loadCount() != load_) {
            cameras_.clear();
            for (const auto& go : scene.objects())
                for (Camera* c : go->getComponents<Camera>()) cameras_.emplace_back(c);
            load_ = scene.loadCount();
        }
        for (const Ref<Camera>& c : cameras_)
            if (Camera* camera = c.get()) {
                camera->pixelWidth = static_cast<int>(size.x);
                camera->pixelHeight = static_cast<int>(size.y);
            }
    }
    void pose(const render::FollowCamera& follow) {
        for (const Ref<Camera>& c : cameras_)
            if (Camera* camera = c.get()) {
                const Vec3 offset = follow.offset * follow.scale();
                camera->transform().setLocalPosition(offset);
                camera->transform().setLocalRotation(render::lookingFrom(offset));
                camera->fieldOfView = follow.fovDegrees;
            }
    }

private:
    std::vector<Ref<Camera>> cameras_;
    std::uint64_t load_ = ~0ull;
};

// The framed disc reaches past the slots by about a figure's width.
constexpr float kFigureReach = 1.0f;

// The window's own setting in the profile: the colour-blind palette, 1 when on.
constexpr char kColourBlindKey[] = "ColourBlindPalette";

void recolouredCopy(render::FrameView& into, const render::FrameView& from, const render::ColorMap& map) {
    into = from;
    render::recolor(into, map);
}

// Enter and the gamepad's A press the start and collect buttons.
const std::vector<std::string_view> kConfirmButtons{level_objects::kStartButton,
                                                    level_objects::kCollectButton};

} // namespace

bool displayAvailable() {
    return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY") || envSet("SDL_VIDEODRIVER");
}

int playWindowed(const Options& options, std::ostream& out, std::ostream& err) {
    const std::optional<LevelData> read = loadLevelFor(options, err);
    if (!read || !outputsWritable(options, err)) return 1;
    const LevelData& level = *read;

    const bool screenshot = options.screenshot.has_value();
    std::unique_ptr<render::GlWindow> window;
    try {
        render::WindowSettings settings;
        settings.fullscreen = options.fullscreen;
        settings.vsync = !screenshot; // a screenshot run renders as fast as it can
        window = std::make_unique<render::GlWindow>(settings);
    } catch (const render::WindowError& e) {
        err << "throng: the window could not be opened (" << e.what() << ").\n"
            << "To play without a window, run: throng --headless   (add --bot to let the bot steer)\n";
        return 1;
    }

    Context ctx;
    const RunProfile profile = openProfile(ctx, options);
    auto feelOwned = std::make_unique<WindowFeel>(ctx.store, err);
    WindowFeel& feel = *feelOwned; // hears the match's moments; the context owns it
    ctx.feedback = std::move(feelOwned);
    Scene scene(ctx);
    profile.events->setClock([&scene] { return scene.time().time; });

    Ref<Pilot> pilot; // this match's; every press and stick change goes through it
    InputScript recorded;
    CameraFit cameraFit;
    const bool loaded = loadFirstMatch(
        scene, level,
        [&](Scene& s, const BuiltLevel& built, int match) {
            cameraFit.fit(s, window->size(), true); // before the creation steps, which may read it
            pilot = &addPilot(s, built, level, match, options.bot, options.seed,
                              options.record ? &recorded : nullptr);
        },
        err);
    if (!loaded) return 1;

    out << "throng " << THRONG_VERSION << ": " << level.name << ", seed " << options.seed << ", "
        << window->rendererName() << "\n";

    render::GlScene glScene;
    render::SceneView view;
    render::Hud hud;
    hud.fonts = window->fonts();
    // A click lands through the pilot at the end of the next frame, as a recording replays it.
    hud.press = [&pilot, &feel](Button& button) {
        feel.moment(Moment::Click, Vec3(0.0f), 1);
        const std::string_view name = buttonScriptName(button.gameObject().name());
        if (pilot && !name.empty())
            pilot->request(std::string(name));
        else
            button.click();
    };
    render::FollowCamera camera;
    const render::Look look = gameLook();
    const render::ColorMap colourBlind = colourBlindPalette();
    SdlInput input;
    PauseMenu menu;
    render::PauseSettings settings;
    settings.fullscreen = options.fullscreen;
    settings.colourBlind = ctx.store.getInt(kColourBlindKey, 0) != 0;
    render::FrameView recolouredFrame;

    using Clock = std::chrono::steady_clock;
    std::vector<double> frameMs, stepMs; // whole frames, and the game's own step within them
    std::size_t peakFigures = 0;
    bool quit = false;
    // Each frame is handed to the driver at its end and shown after the next game step, so a
    // software renderer draws it while the game steps (one step later on screen).
    bool drawnUnshown = false;
    std::optional<glm::mat4> lastView;
    std::uint64_t marksLoad = scene.loadCount();
    auto last = Clock::now();
    // While the menu is open every press is the menu's: the stick never starts under it.
    const std::function<bool(Vec2)> onButton = [&](Vec2 at) { return menu.shown() || hud.overButton(at); };
    auto toggleFullscreen = [&] {
        window->toggleFullscreen();
        settings.fullscreen = !settings.fullscreen;
    };
    for (int frame = 0; !quit; ++frame) {
        const auto begin = Clock::now();
        InputRequests requests;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            window->uiTakes(event);
            input.handle(event, window->size(), onButton, requests);
        }
        input.poll();
        // Quitting stops between frames: the settings file is only ever replaced whole, and
        // nothing else is written until the run's own end below.
        if (requests.quit) break;
        if (requests.fullscreen) toggleFullscreen();
        if (requests.mute) feel.toggleMute();
        if (requests.pause) menu.toggle();
        if (requests.focusLost && !screenshot) menu.open();
        const bool paused = menu.shown();
        if (requests.confirm && !paused)
            if (Button* button = render::defaultButton(scene, kConfirmButtons)) hud.press(*button);
        if (!options.bot && pilot && !paused) {
            const Vec2 v = input.sources.value();
            pilot->steer(v.x, v.y);
        }

        const float realDt = std::chrono::duration<float>(begin - last).count();
        last = begin;
        const float dt = screenshot ? kFixedFrame : std::clamp(realDt, 0.0f, kLongestFrame);
        const auto stepBegin = Clock::now();
        cameraFit.fit(scene, window->size());
        {
            int w = 0, h = 0;
            window->pixelSize(w, h);
            camera.frame(playerCrowdReach(scene) + kFigureReach, float(w) / float(std::max(h, 1)),
                         paused ? 0.0f : dt);
            cameraFit.pose(camera);
        }
        if (!paused) scene.tick(dt);
        stepMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - stepBegin).count());
        // The last frame, drawn by the driver while the game stepped, is shown now.
        if (drawnUnshown) window->swap();
        drawnUnshown = false;

        int width = 0, height = 0;
        window->pixelSize(width, height);
        const Vec2 screen = window->size();
        hud.grid = window->fitHud();
        hud.fonts = window->fonts();
        hud.palette = settings.colourBlind ? &colourBlind : nullptr;
        const render::FrameView* gathered = &view.gather(scene, look);
        if (hud.palette) {
            recolouredCopy(recolouredFrame, *gathered, colourBlind);
            gathered = &recolouredFrame;
        }
        const render::FrameView& shown = *gathered;
        if (scene.loadCount() != marksLoad) {
            feel.marks().clear();
            marksLoad = scene.loadCount();
        }
        feel.marks().advance(paused ? 0.0f : dt);
        peakFigures = std::max(peakFigures, shown.figureCount());
        // Through the scene's own camera, so that its pointers sit where the picture shows;
        // else following the leader. When both leave play (the match's end), the view stays.
        const float aspect = float(width) / float(std::max(height, 1));
        camera.follow(shown.focus, paused ? 0.0f : dt);
        if (shown.camera)
            lastView = render::viewProjection(shown.camera->eye, shown.camera->rotation,
                                              shown.camera->fieldOfView, aspect);
        else if (shown.focus || !lastView)
            lastView = camera.viewProjection(aspect);
        const glm::mat4 vp = *lastView;
        glScene.draw(shown, vp, camera.eye(), width, height);
        window->beginUi();
        hud.drawOverlays(shown, vp, screen);
        hud.drawFeedback(feel.marks(), vp, screen, kPlayerColor);
        hud.drawCanvases(scene, look, screen, !paused);
        hud.drawStick(input.sources.screen);
        settings.volume = feel.volume();
        settings.muted = feel.muted();
        if (menu.shown()) settings.crowdDetail = crowdDetailLabel(crowdDetailInPlay(scene));
        switch (hud.drawPause(menu, settings, screen)) {
        case PauseMenu::Action::Restart:
            // The leaderboard's or the results table's restart: the same level afresh, no results.
            if (pilot) pilot->request("restart");
            break;
        case PauseMenu::Action::Quit:
            quit = true;
            break;
        case PauseMenu::Action::ToggleFullscreen:
            toggleFullscreen();
            break;
        case PauseMenu::Action::ToggleColourBlind:
            settings.colourBlind = !settings.colourBlind;
            ctx.store.setInt(kColourBlindKey, settings.colourBlind ? 1 : 0);
            break;
        case PauseMenu::Action::NextVolume:
            // Down a quarter at a time, and from the quietest back to full.
            feel.setVolume(feel.volume() <= 25 ? 100 : feel.volume() - 25);
            break;
        case PauseMenu::Action::ToggleMute:
            feel.toggleMute();
            break;
        case PauseMenu::Action::NextCrowdDetail:
            chooseCrowdDetail(scene, nextCrowdDetail(crowdDetailInPlay(scene)));
            break;
        case PauseMenu::Action::PlayOn:
        case PauseMenu::Action::None:
            break;
        }
        if (screenshot && frame + 1 >= options.frames) {
            window->endUi();
            int w = 0, h = 0;
            const auto pixels = window->readPixels(w, h);
            const std::string png = render::encodePng(pixels, w, h);
            if (png.empty()) {
                err << "throng: could not encode the screenshot (" << w << "x" << h << ")\n";
                return 1;
            }
            if (!writeOutput(*options.screenshot, png, err)) return 1;
            out << "screenshot " << options.screenshot->string() << " (" << w << "x" << h << ") after "
                << options.frames << " frames\n";
            quit = true;
        } else {
            window->endUi();
            window->flush();
            drawnUnshown = true;
        }
        frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        // Where the swap doesn't wait for the display (no vsync: some drivers, Xvfb), don't
        // spin faster than any screen shows.
        if (!screenshot) std::this_thread::sleep_until(begin + kShortestFrame);
    }

    // The first frames build caches and compile shaders; leave them out of the figures.
    if (frameMs.size() > 20) {
        frameMs.erase(frameMs.begin(), frameMs.begin() + 10);
        stepMs.erase(stepMs.begin(), stepMs.begin() + 10);
    }
    int width = 0, height = 0;
    window->pixelSize(width, height);
    out << std::fixed << std::setprecision(2) << "frame time at " << width << "x" << height << " over "
        << frameMs.size() << " frames: median " << percentile(frameMs, 0.5) << " ms, 95th percentile "
        << percentile(frameMs, 0.95) << " ms (the game's step: median " << percentile(stepMs, 0.5)
        << " ms, 95th percentile " << percentile(stepMs, 0.95) << " ms); up to " << peakFigures
        << " figures\n";
    if (options.record && !writeOutput(*options.record, formatInputScript(recorded), err)) return 1;
    return 0;
}

} // namespace throng
