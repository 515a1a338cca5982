#pragma once
// The game's window: SDL2 with an OpenGL 3.3 core context, high-DPI aware, and Dear ImGui on
// top. Opening one needs a display (or SDL's offscreen driver); nothing else in the game does.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/render/gl_hud.h"
#include "platform/ui/hud_layout.h"

struct SDL_Window;
union SDL_Event;

namespace throng::render {

class WindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WindowSettings {
    std::string title = "Throng";
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool vsync = true;
};

class GlWindow {
public:
    explicit GlWindow(const WindowSettings& settings); // throws WindowError
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    // Window size in screen points (what mouse, touch and the HUD use) and in pixels.
    Vec2 size() const;
    void pixelSize(int& width, int& height) const;
    void toggleFullscreen();
    // Hands an event to the HUD toolkit; true when the toolkit wants the pointer or keys.
    bool uiTakes(const SDL_Event& event) const;
    bool uiWantsPointer() const;

    void beginUi();
    void endUi(); // draws the HUD without presenting, for a picture read back before the swap
    // Hands the frame drawn so far to the driver to render now, without waiting for it: on a
    // software renderer the picture is then drawn while the game steps the next frame.
    void flush();
    void swap(); // presents the frame, once it is drawn
    // The frame as drawn, RGB rows from the top.
    std::vector<std::uint8_t> readPixels(int& width, int& height) const;

    HudFonts fonts() const { return fonts_; }
    // Sizes the HUD for this window: text and spacing follow the grid of its present size and
    // the display's pixel density (fonts are rasterised anew when either changes). Call
    // outside beginUi / endUi.
    HudGrid fitHud();
    std::string rendererName() const;

private:
    SDL_Window* window_ = nullptr;
    void* gl_ = nullptr;
    HudFonts fonts_;
    HudGrid grid_{0.0f, 0.0f};
    bool uiStarted_ = false;
    bool fullscreen_ = false;
};

// Encodes RGB rows (top first) as a PNG file's bytes; empty when encoding fails. The caller
// writes them, so a screenshot goes through the same safe output path as every other file.
std::string encodePng(const std::vector<std::uint8_t>& rgb, int width, int height);

} // namespace throng::render
