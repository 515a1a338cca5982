#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/core/component.h"
#include "platform/render_model/material.h"

namespace throng {

class DrawRegistry;

// Something drawn on screen. Each renderer owns its own material instance, so changing one
// member's texture never touches another's; two renderers share one only when told to
// (setSharedMaterial). Switching a renderer off = setEnabled(false). While in play and switched
// on, a renderer is in its scene's DrawRegistry.
// Its own material is kept in the renderer itself (a crowd's thousands of renderers allocate
// nothing more); it moves to the heap only once it is handed out for sharing.
class Renderer : public Component {
public:
    ~Renderer() override;
    void onEnable() override;
    void onDisable() override;

private:
    // First, so that they sit in the base's tail: this renderer's place in the draw registry's
    // list, and whether it is in it (a scene has one registry).
    std::uint32_t slot_ = 0;
    bool inRegistry_ = false;

public:
    // A figure drawn with the cheaper far model wherever it stands: it still shows, at a fraction
    // of the cost (the player's members past the crowd detail).
    bool lowDetail = false;
    // The model this renderer shows, by name: one of render_model/mesh_names.h, which last as
    // long as the program, so the renderer holds no copy. Empty: the window picks a shape from
    // the object itself (its collider, obstacle radius or name).
    std::string_view mesh;

    Material& material() { return shared_ ? **shared_ : own_; }
    const Material& material() const { return shared_ ? **shared_ : own_; }
    // This renderer's material, to share with another: from now on both read and write the same
    // (on the heap; a reference material() gave before still reads the renderer's own copy).
    const std::shared_ptr<Material>& sharedMaterial() const {
        if (!shared_) shared_ = std::make_unique<std::shared_ptr<Material>>(std::make_shared<Material>(own_));
        return *shared_;
    }
    void setSharedMaterial(std::shared_ptr<Material> material) {
        if (!material) return;
        if (shared_)
            *shared_ = std::move(material);
        else
            shared_ = std::make_unique<std::shared_ptr<Material>>(std::move(material));
    }

private:
    friend class DrawRegistry;
    Material own_;
    // Set once shared: then the material read. Held through one pointer, as few renderers share.
    mutable std::unique_ptr<std::shared_ptr<Material>> shared_;
};

class MeshRenderer : public Renderer {};
// The animated body of a humanoid (crowd members, leaders).
class SkinnedMeshRenderer : public Renderer {};
class SpriteRenderer : public Renderer {};

} // namespace throng
