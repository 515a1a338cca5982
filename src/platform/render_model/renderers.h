#pragma once
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/render_model/draw_state.h"
#include "platform/render_model/material.h"

namespace throng {

class DrawRegistry;

// Something drawn on screen. Each renderer owns its own material instance, so changing one
// member's texture never touches another's; two renderers share one only when told to
// (setSharedMaterial). Switching a renderer off = setEnabled(false). While in play and switched
// on, a renderer is in its scene's DrawRegistry.
class Renderer : public Component {
public:
    ~Renderer() override;
    void onEnable() override;
    void onDisable() override;

    // The model this renderer shows, by name (see render_model/mesh_names.h). Empty: the window
    // picks a shape from the object itself (its collider, obstacle radius or name).
    std::string mesh;
    // A figure drawn with the cheaper far model wherever it stands: it still shows, at a fraction
    // of the cost (the player's members past the crowd detail).
    bool lowDetail = false;

    Material& material() { return *material_; }
    const Material& material() const { return *material_; }
    const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
    void setSharedMaterial(std::shared_ptr<Material> material) {
        if (material) material_ = std::move(material);
    }

    // The window's memory of this renderer between frames.
    DrawState drawState;

private:
    friend class DrawRegistry;
    std::shared_ptr<Material> material_ = std::make_shared<Material>();
    DrawRegistry* registry_ = nullptr;
    std::uint32_t slot_ = 0;
};

class MeshRenderer : public Renderer {};
// The animated body of a humanoid (crowd members, leaders).
class SkinnedMeshRenderer : public Renderer {};
class SpriteRenderer : public Renderer {};

} // namespace throng
