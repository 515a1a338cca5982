#pragma once
// The ground's own texture, made in code: tiling grass of a few shades with darker tufts and
// lighter worn patches, as RGB bytes with a mean brightness near one half (the shader doubles
// it, so the level's ground colour holds on average).
#include <cstdint>
#include <vector>

namespace throng::render {

std::vector<std::uint8_t> groundTexture(int size);

} // namespace throng::render
