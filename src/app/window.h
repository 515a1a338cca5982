#pragma once
#include <iosfwd>

#include "app/cli.h"

namespace throng {

// True when a window can be opened: an X or Wayland display, or an SDL video driver chosen
// explicitly (SDL_VIDEODRIVER=offscreen renders without any display).
bool displayAvailable();

// What to say, and where, when there is no display and no --headless.
inline constexpr const char* kNoDisplayMessage =
    "throng: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset).\n"
    "To play without a window, run: throng --headless   (add --bot to let the bot steer)\n";

// Plays in the window until it is closed (or, with --screenshot, for --frames frames, then
// writes the last one as a PNG). Prints the frame times when it ends. Returns the exit code.
int playWindowed(const Options& options, std::ostream& out, std::ostream& err);

} // namespace throng
