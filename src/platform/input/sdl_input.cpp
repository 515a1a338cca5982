/*
 * Each SDL event becomes either lasting stick state in sources or a one-off flag in requests.
 * Events go through handle one at a time, while poll samples the open controllers into the same
 * sources. Flags are only raised here and never cleared, so resetting them between frames is up to
 * the caller.
 */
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

// Rebuilds the whole list instead of patching it: every handle is closed before the scan, so no
// controller stays open twice. The list follows SDL's device order, which poll uses as its order
// of preference.
void SdlInput::openPads() {
    for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
    pads_.clear();
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i))
            if (SDL_GameController* pad = SDL_GameControllerOpen(i)) pads_.push_back(pad);
}

void SdlInput::handle(const SDL_Event& e, Vec2 screen, const std::function<bool(Vec2)>& onButton,
                      InputRequests& requests) {
    // An empty onButton means no buttons, so every press is offered to the stick.
    auto onUi = [&](Vec2 at) { return onButton && onButton(at); };
    // By the key's place: the four keys left of the home row's middle are WASD on any layout.
    auto setKey = [&](SDL_Scancode key, bool down) {
        HeldKeys& k = sources.keys;
        switch (key) {
        case SDL_SCANCODE_A:
        case SDL_SCANCODE_LEFT:
            k.left = down;
            break;
        case SDL_SCANCODE_D:
        case SDL_SCANCODE_RIGHT:
            k.right = down;
            break;
        case SDL_SCANCODE_W:
        case SDL_SCANCODE_UP:
            k.up = down;
            break;
        case SDL_SCANCODE_S:
        case SDL_SCANCODE_DOWN:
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
            // The mouse button may be released while another window has the focus, which would
            // leave the stick held.
            sources.screen.lift(kMousePointer);
        }
        break;
    case SDL_KEYDOWN:
        // A held key repeats its down event, which would raise pause, mute or fullscreen again and
        // again.
        if (e.key.repeat) break;
        // Ctrl+Q by the letter the key shows, as every program's quit shortcut is read.
        if (e.key.keysym.sym == SDLK_q && (e.key.keysym.mod & KMOD_CTRL)) {
            requests.quit = true;
            // Leaves before setKey, so the shortcut never counts as a direction, even on a layout
            // where Q sits on a steering key.
            break;
        }
        setKey(e.key.keysym.scancode, true);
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
        setKey(e.key.keysym.scancode, false);
        break;
    case SDL_MOUSEBUTTONDOWN:
        // SDL can also report a touch as a mouse event under this id. The finger cases below
        // handle touches, so the copy is dropped here and in the two mouse cases that follow.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        if (const Vec2 at(float(e.button.x), float(e.button.y)); !onUi(at))
            sources.screen.press(kMousePointer, at, screen);
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
            sources.screen.move(kMousePointer, Vec2(float(e.motion.x), float(e.motion.y)));
        break;
    case SDL_MOUSEBUTTONUP:
        // No button check on release: lift ignores a pointer that does not hold the stick, and one
        // that does must let go wherever it ends up.
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            sources.screen.lift(kMousePointer);
        break;
    case SDL_FINGERDOWN:
        // Finger positions arrive as fractions of the window: x 0.5 on a screen 800 wide becomes
        // 400, the same units as the mouse.
        if (const Vec2 at(e.tfinger.x * screen.x, e.tfinger.y * screen.y); !onUi(at))
            sources.screen.press(static_cast<std::int64_t>(e.tfinger.fingerId), at, screen);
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
    // Cleared first, so a centred or unplugged controller leaves zero and the keys get their turn.
    sources.pad = Vec2(0.0f);
    for (SDL_GameController* pad : pads_) {
        const Vec2 v =
            gamepadStick(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX),
                         SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY), sources.screen.deadZone);
        // The first controller past the dead zone wins, so an idle one earlier in the list does
        // not block the next.
        if (v != Vec2(0.0f)) {
            sources.pad = v;
            break;
        }
    }
}

} // namespace throng
