#pragma once
#include "platform/core/component.h"
#include "platform/render_model/material.h"

namespace throng {

// Something drawn on screen. Each renderer owns its own material instance, so changing one
// member's texture never touches another's. Switching a renderer off = setEnabled(false).
class Renderer : public Component {
public:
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
