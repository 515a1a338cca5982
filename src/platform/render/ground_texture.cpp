/*
 * Builds a square RGB picture of ground from hashed noise with no random state, so a given size
 * yields the same bytes on each call. Hashed lattice values are blended into smooth noise, which
 * groundTexture sums at four scales before adding worn patches and single-pixel tufts. Lattice
 * indices wrap at the period, so opposite edges meet.
 */
#include "platform/render/ground_texture.h"

#include <algorithm>
#include <cmath>

namespace throng::render {

namespace {

std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t salt) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ salt * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

float lattice(int x, int y, int period, std::uint32_t salt) {
    // The second remainder brings negative indices into range: with period 4, -1 stays -1, then
    // becomes 3. Index 4 becomes 0, so the last cell blends back into the first.
    const auto wrap = [period](int v) {
        return static_cast<std::uint32_t>(((v % period) + period) % period);
    };
    return float(hash(wrap(x), wrap(y), salt) & 0xffffu) / 65535.0f;
}

// Smooth noise that tiles over `period` lattice cells.
float valueNoise(float x, float y, int period, std::uint32_t salt) {
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = lattice(x0, y0, period, salt), b = lattice(x0 + 1, y0, period, salt);
    const float c = lattice(x0, y0 + 1, period, salt), d = lattice(x0 + 1, y0 + 1, period, salt);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

} // namespace

std::vector<std::uint8_t> groundTexture(int size) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * size * 3);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / float(size), v = float(y) / float(size);
            float n = 0.0f, amplitude = 0.5f;
            // The period passed equals the octave's cell count (4, 8, 16, 32), so all four repeat
            // exactly at the texture's edge. The amplitudes sum to 0.9375, which bounds n.
            for (int octave = 0, cells = 4; octave < 4; ++octave, cells *= 2, amplitude *= 0.5f)
                n += amplitude * valueNoise(u * float(cells), v * float(cells), cells, 17u + octave);
            const float worn = std::clamp((valueNoise(u * 4, v * 4, 4, 5u) - 0.7f) * 3.0f, 0.0f, 1.0f);
            const float tuft = (hash(std::uint32_t(x), std::uint32_t(y), 91u) & 0xffu) < 26 ? 0.86f : 1.0f;
            const float shade = (0.86f + 0.28f * n) * tuft;
            // Grass toward a warmer, paler earth where worn.
            const float r = shade * (1.0f + 0.22f * worn), g = shade * (1.0f - 0.04f * worn),
                        b = shade * (1.0f + 0.1f * worn);
            const std::size_t i = (static_cast<std::size_t>(y) * size + x) * 3;
            // Halving leaves headroom for shades above 1: red peaks near 1.1225 * 1.198 * 0.5 =
            // 0.67.
            rgb[i] = static_cast<std::uint8_t>(std::clamp(r * 0.5f, 0.0f, 1.0f) * 255.0f);
            rgb[i + 1] = static_cast<std::uint8_t>(std::clamp(g * 0.5f, 0.0f, 1.0f) * 255.0f);
            rgb[i + 2] = static_cast<std::uint8_t>(std::clamp(b * 0.5f, 0.0f, 1.0f) * 255.0f);
        }
    return rgb;
}

} // namespace throng::render
