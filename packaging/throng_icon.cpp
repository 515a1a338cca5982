// Draws the game's icon: the player's blue crowd around its leader on the arena's grass, a
// smaller red crowd coming in at the corner. One list of shapes gives both the SVG and every
// PNG size, so the raster icons match the scalable one.
//
//   throng_icon OUTDIR   writes OUTDIR/throng.svg and OUTDIR/throng-<N>.png for each size
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include <stb_image_write.h>

namespace {

constexpr double kCanvas = 256.0; // the SVG's view box, and the shapes' units
constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};
constexpr int kSamples = 8; // per pixel and axis

struct Rgb {
    std::uint8_t r, g, b;
};

std::string hex(Rgb c) {
    char out[8];
    std::snprintf(out, sizeof out, "#%02x%02x%02x", c.r, c.g, c.b);
    return out;
}

// A disc, or a rounded square when `corner` > 0; an outline of `stroke` width is centred on
// its edge, as SVG draws it.
struct Shape {
    double x, y;       // centre
    double half;       // radius of a disc, half the side of a square
    double corner;     // corner radius of a square; 0 for a disc
    Rgb fill, outline; // outline unused when stroke is 0
    double stroke;

    // Signed distance from the edge, negative inside.
    double distance(double px, double py) const {
        if (corner <= 0.0) return std::hypot(px - x, py - y) - half;
        const double inner = half - corner;
        const double dx = std::max(std::abs(px - x) - inner, 0.0);
        const double dy = std::max(std::abs(py - y) - inner, 0.0);
        return std::hypot(dx, dy) - corner;
    }
};

constexpr Rgb kGrass{91, 140, 74}, kGrassEdge{62, 102, 50};
constexpr Rgb kBlue{36, 64, 255}, kBlueEdge{12, 26, 140}, kWhite{255, 255, 255};
constexpr Rgb kRed{229, 40, 40}, kRedEdge{120, 14, 14};

std::vector<Shape> icon() {
    std::vector<Shape> s;
    s.push_back({128, 128, 118, 44, kGrass, kGrassEdge, 6});
    // The red crowd, outnumbered.
    constexpr double kRedMembers[][2] = {{206, 58}, {178, 44}, {214, 88}};
    for (const auto& m : kRedMembers) s.push_back({m[0], m[1], 10, 0, kRed, kRedEdge, 3});
    s.push_back({196, 76, 16, 0, kRed, kWhite, 5});
    // The player's crowd: members in two rings round the leader.
    const double cx = 112, cy = 144;
    for (int ring = 0; ring < 2; ++ring) {
        const int count = ring == 0 ? 7 : 11;
        const double radius = ring == 0 ? 46 : 82;
        for (int i = 0; i < count; ++i) {
            const double a = (i + 0.5 * ring) * 2.0 * std::numbers::pi / count - std::numbers::pi / 2;
            const double x = cx + radius * std::cos(a), y = cy + radius * std::sin(a);
            // The outer ring stays inside the tile and clear of the red crowd.
            if (x < 26 || x > 230 || y < 26 || y > 230 || std::hypot(x - 196, y - 70) < 44) continue;
            s.push_back({x, y, ring == 0 ? 14.0 : 12.0, 0, kBlue, kBlueEdge, 3});
        }
    }
    s.push_back({cx, cy, 26, 0, kBlue, kWhite, 7});
    return s;
}

std::string svg(const std::vector<Shape>& shapes) {
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                      "viewBox=\"0 0 256 256\">\n";
    char line[256];
    for (const Shape& s : shapes) {
        const std::string stroke = s.stroke > 0 ? " stroke=\"" + hex(s.outline) + "\" stroke-width=\"" +
                                                      std::to_string(s.stroke) + "\""
                                                : "";
        if (s.corner > 0)
            std::snprintf(line, sizeof line, "  <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" rx=\"%g\"",
                          s.x - s.half, s.y - s.half, 2 * s.half, 2 * s.half, s.corner);
        else
            std::snprintf(line, sizeof line, "  <circle cx=\"%g\" cy=\"%g\" r=\"%g\"", s.x, s.y, s.half);
        out += line + std::string(" fill=\"") + hex(s.fill) + "\"" + stroke + "/>\n";
    }
    return out + "</svg>\n";
}

// Each pixel averages kSamples² points; each point takes the colour of the topmost shape
// (or outline) covering it.
std::vector<std::uint8_t> raster(const std::vector<Shape>& shapes, int size) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    const double scale = kCanvas / size;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double x = (px + (sx + 0.5) / kSamples) * scale;
                    const double y = (py + (sy + 0.5) / kSamples) * scale;
                    const Rgb* c = nullptr;
                    for (const Shape& s : shapes) {
                        const double d = s.distance(x, y);
                        if (d <= -s.stroke / 2)
                            c = &s.fill;
                        else if (d <= s.stroke / 2)
                            c = &s.outline;
                    }
                    if (!c) continue;
                    r += c->r, g += c->g, b += c->b, a += 1;
                }
            }
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(py) * size + px) * 4];
            // Straight alpha: the colour is the covered samples' mean.
            if (a > 0) {
                out[0] = static_cast<std::uint8_t>(std::lround(r / a));
                out[1] = static_cast<std::uint8_t>(std::lround(g / a));
                out[2] = static_cast<std::uint8_t>(std::lround(b / a));
            }
            out[3] = static_cast<std::uint8_t>(std::lround(255.0 * a / (kSamples * kSamples)));
        }
    }
    return rgba;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: throng_icon OUTDIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::vector<Shape> shapes = icon();
    std::ofstream(dir / "throng.svg") << svg(shapes);
    if (!std::filesystem::exists(dir / "throng.svg")) {
        std::fprintf(stderr, "throng_icon: cannot write %s\n", (dir / "throng.svg").c_str());
        return 1;
    }
    for (int size : kSizes) {
        const std::string file = (dir / ("throng-" + std::to_string(size) + ".png")).string();
        const std::vector<std::uint8_t> rgba = raster(shapes, size);
        if (!stbi_write_png(file.c_str(), size, size, 4, rgba.data(), size * 4)) {
            std::fprintf(stderr, "throng_icon: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
