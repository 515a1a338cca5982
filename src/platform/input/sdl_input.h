#pragma once
// SDL's events into the game's input: pointers and fingers drive the floating stick, WASD and
// the arrows the held keys (by their place on the keyboard, so any layout steers alike), the
// first connected gamepad's left stick the pad value (gamepads come and go while the game
// runs). Keys that act on the window come back as requests.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/input/stick_input.h"

union SDL_Event;
typedef struct _SDL_GameController SDL_GameController;

namespace throng {

struct InputRequests {
    bool quit = false;       // Ctrl+Q, the window's close button
    bool pause = false;      // Esc, the gamepad's Start: open or close the pause menu
    bool confirm = false;    // Enter, the gamepad's A: press the default button
    bool fullscreen = false; // F11, Alt+Enter
    bool mute = false;       // M: sound off and on
    bool focusLost = false;
};

class SdlInput {
public:
    StickSources sources;

    SdlInput();
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // `onButton`: whether a point on screen (in points) is on one of the HUD's buttons, where a
    // press is a click, not the stick.
    void handle(const SDL_Event& event, Vec2 screen, const std::function<bool(Vec2)>& onButton,
                InputRequests& requests);
    // Reads the gamepad once a frame.
    void poll();

private:
    void openPads();
    std::vector<SDL_GameController*> pads_;
};

} // namespace throng
