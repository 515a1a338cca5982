#pragma once
// What the window draws, kept as it changes: renderers and canvases join when they come into
// play and leave when they are switched off, deactivated or destroyed; world effects and crowns
// join by kind. Drawing a frame walks these lists only, never the scene.
#include <cstdint>
#include <vector>

#include "platform/core/system.h"
#include "platform/render_model/draw_state.h"

namespace throng {

class Scene;
class Renderer;
class VisualEffect;
class Canvas;

class DrawRegistry : public SceneSystem {
public:
    static DrawRegistry& of(Scene& scene);
    static const DrawRegistry* find(const Scene& scene);

    const std::vector<Renderer*>& renderers() const { return renderers_; }
    // The window's memory of each renderer between frames, side by side with renderers(). Kept
    // from the window's first question on (a headless run holds none); a renderer that leaves
    // and comes back starts afresh.
    std::vector<DrawState>& drawStates() const;
    const std::vector<VisualEffect*>& effects() const { return effects_; }
    // In no order: the HUD sorts them.
    const std::vector<Canvas*>& canvases() const { return canvases_; }
    // Goes up with every join and leave.
    std::uint64_t changes() const { return changes_; }

    void add(Renderer& r);
    void remove(Renderer& r);
    void add(VisualEffect& e);
    void remove(VisualEffect& e);
    void add(Canvas& c);
    void remove(Canvas& c);

private:
    template <class T>
    void join(std::vector<T*>& list, T& item);
    template <class T>
    void leave(std::vector<T*>& list, T& item);
    template <class T>
    bool joined(const T& item) const;
    template <class T>
    void mark(T& item, bool in);

    std::vector<Renderer*> renderers_;
    mutable std::vector<DrawState> drawStates_; // empty until asked for
    mutable bool keepsDrawStates_ = false;
    std::vector<VisualEffect*> effects_;
    std::vector<Canvas*> canvases_;
    std::uint64_t changes_ = 0;
};

} // namespace throng
