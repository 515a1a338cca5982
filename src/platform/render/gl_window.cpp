#include "platform/render/gl_window.h"

#include <GL/gl.h>
#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <stb_image_write.h>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define THRONG_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define THRONG_LEAK_CHECKED 1
#endif
#endif
#ifdef THRONG_LEAK_CHECKED
#include <dlfcn.h>
#include <link.h>
#endif

namespace throng::render {

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

std::string sdlError(const char* what) {
    return std::string(what) + ": " + SDL_GetError();
}

// The leak checker runs at exit, after SDL has unloaded the GL driver, whose leftovers are
// then reachable from nowhere and read as leaks of no known library. A sanitized build keeps
// every library loaded when the window closes, so what they hold stays theirs.
void keepLibrariesLoaded() {
#ifdef THRONG_LEAK_CHECKED
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    for (const std::string& name : names) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

} // namespace

GlWindow::GlWindow(const WindowSettings& settings) {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1"); // the HUD's buttons take touches as clicks
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) throw WindowError(sdlError("no video"));
    // With no display server behind $DISPLAY, SDL falls back to a driver that shows nothing:
    // the game would run unseen until killed. Only a driver asked for by name may be one.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const std::string_view got = driver ? driver : "";
    if ((got == "offscreen" || got == "dummy") && !(asked && got == asked)) {
        SDL_Quit();
        const char* display = SDL_getenv("DISPLAY");
        throw WindowError(std::string("no display server answers at DISPLAY=") + (display ? display : "") +
                          " (set SDL_VIDEODRIVER=offscreen to render without one)");
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Never larger than the screen it opens on (a phone held upright, a small display).
    int width = settings.width, height = settings.height;
    if (SDL_Rect usable; SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        width = std::min(width, usable.w);
        height = std::min(height, usable.h);
    }
    window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                               height, flags);
    if (!window_) {
        const std::string e = sdlError("no window");
        SDL_Quit();
        throw WindowError(e);
    }
    gl_ = SDL_GL_CreateContext(window_);
    if (!gl_) {
        const std::string e = sdlError("no OpenGL 3.3 core context");
        SDL_DestroyWindow(window_);
        SDL_Quit();
        throw WindowError(e);
    }
    fullscreen_ = settings.fullscreen;
    SDL_GL_MakeCurrent(window_, gl_);
    SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // the HUD has no layout of its own to remember
    io.LogFilename = nullptr;
    ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
    ImGui_ImplOpenGL3_Init("#version 330 core");
    fitHud();
}

HudGrid GlWindow::fitHud() {
    int pw = 0, ph = 0;
    pixelSize(pw, ph);
    const Vec2 points = size();
    const HudGrid grid = HudGrid::forScreen(points, points.x > 0.0f ? float(pw) / points.x : 1.0f);
    // Whole steps of a twentieth, so a window dragged wider doesn't rebuild fonts every frame.
    auto same = [](float a, float b) { return std::abs(a - b) < 0.05f; };
    if (same(grid.unit, grid_.unit) && same(grid.density, grid_.density)) return grid_;
    grid_ = grid;

    ImGuiIO& io = ImGui::GetIO();
    ImGuiStyle& style = ImGui::GetStyle();
    style = ImGuiStyle();
    ImGui::StyleColorsDark(&style);
    style.WindowRounding = 8.0f;
    style.FrameRounding = 6.0f;
    style.WindowBorderSize = 0.0f;
    style.FramePadding = ImVec2(14, 8);
    style.ScaleAllSizes(grid.unit);

    // Rasterised at the display's pixels, drawn at the grid's points: sharp on dense screens.
    static const ImWchar kGlyphs[] = {0x0020, 0x00FF, 0x2013, 0x2014, 0x2190, 0x2193, 0};
    io.Fonts->Clear();
    fonts_ = {};
    const float px = grid.unit * grid.density;
    if (std::filesystem::exists(kFontFile)) {
        fonts_.body =
            io.Fonts->AddFontFromFileTTF(kFontFile, grid.bodyText() * grid.density, nullptr, kGlyphs);
        fonts_.large =
            io.Fonts->AddFontFromFileTTF(kFontFile, grid.largeText() * grid.density, nullptr, kGlyphs);
    }
    if (!fonts_.body) {
        ImFontConfig config;
        config.SizePixels = 13.0f * px;
        fonts_.body = io.Fonts->AddFontDefault(&config);
    }
    if (!fonts_.large) fonts_.large = fonts_.body;
    io.FontGlobalScale = 1.0f / grid.density;
    io.Fonts->Build();
    // Before the first frame the toolkit uploads the atlas itself.
    if (uiStarted_) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    return grid_;
}

GlWindow::~GlWindow() {
    keepLibrariesLoaded();
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(gl_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

Vec2 GlWindow::size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return Vec2(float(w), float(h));
}

void GlWindow::pixelSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(window_, &width, &height);
}

void GlWindow::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool GlWindow::uiTakes(const SDL_Event& event) const {
    ImGui_ImplSDL2_ProcessEvent(&event);
    const ImGuiIO& io = ImGui::GetIO();
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEWHEEL:
        return io.WantCaptureMouse;
    default:
        return false;
    }
}

bool GlWindow::uiWantsPointer() const {
    return ImGui::GetIO().WantCaptureMouse;
}

void GlWindow::beginUi() {
    uiStarted_ = true;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
}

void GlWindow::endUi() {
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void GlWindow::swap() {
    SDL_GL_SwapWindow(window_);
}

void GlWindow::flush() {
    glFlush();
}

std::vector<std::uint8_t> GlWindow::readPixels(int& width, int& height) const {
    pixelSize(width, height);
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    // GL reads bottom row first; pictures go top first.
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(rows.begin() + y * stride, rows.begin() + (y + 1) * stride,
                         rows.begin() + (height - 1 - y) * stride);
    return rows;
}

std::string GlWindow::rendererName() const {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(name ? name : "?") + ", OpenGL " + (version ? version : "?");
}

std::string encodePng(const std::vector<std::uint8_t>& rgb, int width, int height) {
    std::string bytes;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), std::size_t(size));
    };
    if (!stbi_write_png_to_func(append, &bytes, width, height, 3, rgb.data(), width * 3)) bytes.clear();
    return bytes;
}

} // namespace throng::render
