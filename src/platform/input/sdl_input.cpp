#include "platform/input/sdl_input.h"

#include <SDL.h>
#include <algorithm>

namespace throng {

namespace {

constexpr std::int64_t kMousePointer = -1; // fingers use their own ids

} // namespace

SdlInput::SdlInput() {
    openPads();
}

SdlInput::~SdlInput() {
    for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
}

void SdlInput::openPads() {
    for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
    pads_.clear();
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i))
            if (SDL_GameController* pad = SDL_GameControllerOpen(i)) pads_.push_back(pad);
}

void SdlInput::handle(const SDL_Event& e, Vec2 screen, bool uiHasPointer, InputRequests& requests) {
    auto setKey = [&](SDL_Keycode key, bool down) {
        HeldKeys& k = sources.keys;
        switch (key) {
        case SDLK_a:
        case SDLK_LEFT:
            k.left = down;
            break;
        case SDLK_d:
        case SDLK_RIGHT:
            k.right = down;
            break;
        case SDLK_w:
        case SDLK_UP:
            k.up = down;
            break;
        case SDLK_s:
        case SDLK_DOWN:
            k.down = down;
            break;
        default:
            break;
        }
    };
    switch (e.type) {
    case SDL_QUIT:
        requests.quit = true;
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            requests.focusLost = true;
            sources.keys = {}; // keys let go while away would otherwise stay held
            sources.screen.lift(kMousePointer);
        }
        break;
    case SDL_KEYDOWN:
        if (e.key.repeat) break;
        setKey(e.key.keysym.sym, true);
        if (e.key.keysym.sym == SDLK_ESCAPE) requests.pause = true;
        if (e.key.keysym.sym == SDLK_F11) requests.fullscreen = true;
        if (e.key.keysym.sym == SDLK_m) requests.mute = true;
        if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) {
            if (e.key.keysym.mod & KMOD_ALT)
                requests.fullscreen = true;
            else
                requests.confirm = true;
        }
        break;
    case SDL_KEYUP:
        setKey(e.key.keysym.sym, false);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || uiHasPointer) break;
        sources.screen.press(kMousePointer, Vec2(float(e.button.x), float(e.button.y)), screen);
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
            sources.screen.move(kMousePointer, Vec2(float(e.motion.x), float(e.motion.y)));
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            sources.screen.lift(kMousePointer);
        break;
    case SDL_FINGERDOWN:
        if (!uiHasPointer)
            sources.screen.press(static_cast<std::int64_t>(e.tfinger.fingerId),
                                 Vec2(e.tfinger.x * screen.x, e.tfinger.y * screen.y), screen);
        break;
    case SDL_FINGERMOTION:
        sources.screen.move(static_cast<std::int64_t>(e.tfinger.fingerId),
                            Vec2(e.tfinger.x * screen.x, e.tfinger.y * screen.y));
        break;
    case SDL_FINGERUP:
        sources.screen.lift(static_cast<std::int64_t>(e.tfinger.fingerId));
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        openPads();
        break;
    case SDL_CONTROLLERBUTTONDOWN:
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) requests.confirm = true;
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_START) requests.pause = true;
        break;
    default:
        break;
    }
}

void SdlInput::poll() {
    sources.pad = Vec2(0.0f);
    for (SDL_GameController* pad : pads_) {
        const Vec2 v =
            gamepadStick(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX),
                         SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY), sources.screen.deadZone);
        if (v != Vec2(0.0f)) {
            sources.pad = v;
            break;
        }
    }
}

} // namespace throng
