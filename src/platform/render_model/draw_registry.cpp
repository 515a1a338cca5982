#include "platform/render_model/draw_registry.h"

#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/render_model/renderers.h"
#include "platform/render_model/visual_effect.h"
#include "platform/ui/ui.h"

namespace throng {

DrawRegistry& DrawRegistry::of(Scene& scene) {
    if (auto* r = scene.system<DrawRegistry>()) return *r;
    return scene.addSystem<DrawRegistry>();
}

const DrawRegistry* DrawRegistry::find(const Scene& scene) {
    return scene.system<DrawRegistry>();
}

// Each item knows its slot, so leaving is a swap with the last one.
template <class T>
void DrawRegistry::join(std::vector<T*>& list, T& item) {
    if (item.registry_) return;
    item.registry_ = this;
    item.slot_ = static_cast<std::uint32_t>(list.size());
    list.push_back(&item);
    ++changes_;
}

template <class T>
void DrawRegistry::leave(std::vector<T*>& list, T& item) {
    if (item.registry_ != this) return;
    T* last = list.back();
    list[item.slot_] = last;
    last->slot_ = item.slot_;
    list.pop_back();
    item.registry_ = nullptr;
    ++changes_;
}

std::vector<DrawState>& DrawRegistry::drawStates() const {
    if (!keepsDrawStates_) {
        keepsDrawStates_ = true;
        drawStates_.resize(renderers_.size());
    }
    return drawStates_;
}

void DrawRegistry::add(Renderer& r) {
    if (r.registry_) return;
    join(renderers_, r);
    if (keepsDrawStates_) drawStates_.emplace_back();
}
void DrawRegistry::remove(Renderer& r) {
    if (r.registry_ != this) return;
    // The states move as the renderers do: the last one fills the leaver's place.
    if (keepsDrawStates_) {
        drawStates_[r.slot_] = drawStates_.back();
        drawStates_.pop_back();
    }
    leave(renderers_, r);
}
void DrawRegistry::add(VisualEffect& e) {
    join(effects_, e);
}
void DrawRegistry::remove(VisualEffect& e) {
    leave(effects_, e);
}
void DrawRegistry::add(Canvas& c) {
    join(canvases_, c);
}
void DrawRegistry::remove(Canvas& c) {
    leave(canvases_, c);
}

Renderer::~Renderer() {
    if (registry_) registry_->remove(*this);
}
void Renderer::onEnable() {
    DrawRegistry::of(scene()).add(*this);
}
void Renderer::onDisable() {
    if (registry_) registry_->remove(*this);
}

VisualEffect::~VisualEffect() {
    if (registry_) registry_->remove(*this);
}
void VisualEffect::onEnable() {
    shownSince = time().time;
    DrawRegistry::of(scene()).add(*this);
}
void VisualEffect::onDisable() {
    if (registry_) registry_->remove(*this);
}

Canvas::~Canvas() {
    if (registry_) registry_->remove(*this);
}
void Canvas::onEnable() {
    DrawRegistry::of(scene()).add(*this);
}
void Canvas::onDisable() {
    if (registry_) registry_->remove(*this);
}

} // namespace throng
