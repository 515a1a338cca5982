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

// Whether an item is in the registry, and marking it so: renderers and effects keep a flag (a
// scene has one registry), canvases the registry itself.
template <class T>
bool DrawRegistry::joined(const T& item) const {
    return item.inRegistry_;
}
template <>
bool DrawRegistry::joined(const Canvas& item) const {
    return item.registry_ == this;
}
template <class T>
void DrawRegistry::mark(T& item, bool in) {
    item.inRegistry_ = in;
}
template <>
void DrawRegistry::mark(Canvas& item, bool in) {
    item.registry_ = in ? this : nullptr;
}

// Each item knows its slot, so leaving is a swap with the last one.
template <class T>
void DrawRegistry::join(std::vector<T*>& list, T& item) {
    if (joined(item)) return;
    mark(item, true);
    item.slot_ = static_cast<std::uint32_t>(list.size());
    list.push_back(&item);
    ++changes_;
}

template <class T>
void DrawRegistry::leave(std::vector<T*>& list, T& item) {
    if (!joined(item)) return;
    T* last = list.back();
    list[item.slot_] = last;
    last->slot_ = item.slot_;
    list.pop_back();
    mark(item, false);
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
    if (r.inRegistry_) return;
    join(renderers_, r);
    if (keepsDrawStates_) drawStates_.emplace_back();
}
void DrawRegistry::remove(Renderer& r) {
    if (!r.inRegistry_) return;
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

// Renderers and effects in the registry find it through their scene (which has one).
Renderer::~Renderer() {
    if (inRegistry_) DrawRegistry::of(scene()).remove(*this);
}
void Renderer::onEnable() {
    DrawRegistry::of(scene()).add(*this);
}
void Renderer::onDisable() {
    if (inRegistry_) DrawRegistry::of(scene()).remove(*this);
}

VisualEffect::~VisualEffect() {
    if (inRegistry_) DrawRegistry::of(scene()).remove(*this);
}
void VisualEffect::onEnable() {
    shownSince = time().time;
    DrawRegistry::of(scene()).add(*this);
}
void VisualEffect::onDisable() {
    if (inRegistry_) DrawRegistry::of(scene()).remove(*this);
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
