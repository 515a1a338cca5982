#pragma once
#include <memory>
#include <string>

#include "platform/core/math.h"

namespace throng {

// An image as the scene refers to it: a name (what the window's renderer loads) and a tint that
// headless runs and tests can tell apart. Textures are shared and never change once made.
struct Texture {
    std::string name;
    Color tint;
};
using TextureRef = std::shared_ptr<const Texture>;

inline TextureRef makeTexture(std::string name, Color tint = {}) {
    return std::make_shared<const Texture>(Texture{std::move(name), tint});
}

} // namespace throng
