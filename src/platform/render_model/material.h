#pragma once
#include "platform/core/math.h"
#include "platform/render_model/texture.h"

namespace throng {

// What a renderer draws with: its main texture and its colour. House ownership is read from
// the material colour, so colours compare with teams' colours (see rules/teams.h).
struct Material {
    TextureRef mainTexture;
    Color color;
};

} // namespace throng
