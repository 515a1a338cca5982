#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/render_model/material.h"

namespace throng {

// Something drawn on screen. Each renderer owns its own material instance, so changing one
// member's texture never touches another's. Switching a renderer off = setEnabled(false).
class Renderer : public Component {
public:
    // The model this renderer shows, by name (see render_model/mesh_names.h). Empty: the window
    // picks a shape from the object itself (its collider, obstacle radius or name).
    std::string mesh;

    Material& material() { return material_; }
    const Material& material() const { return material_; }

private:
    Material material_;
};

class MeshRenderer : public Renderer {};
// The animated body of a humanoid (crowd members, leaders).
class SkinnedMeshRenderer : public Renderer {};
class SpriteRenderer : public Renderer {};

} // namespace throng
