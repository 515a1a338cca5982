#pragma once
// One frame's worth of what the scene shows, read from the scene without changing it: model
// instances by mesh, the ground, the camera, world-space rings, plates and labels, effects.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/render/look.h"
#include "platform/render/meshes.h"
#include "platform/render_model/draw_state.h"

namespace throng {
class Scene;
class GameObject;
class Renderer;
} // namespace throng

namespace throng::render {

struct Instance {
    glm::vec4 placeYaw; // world position, turn about the vertical axis (radians)
    glm::vec4 scale;    // x, y, z; w: a colour change's flash, 1 at once fading to 0
    glm::vec4 color;
    glm::vec4 walk{0.0f}; // figures: speed, stride phase, lean into the turn (see walk.h); w: 1 drawn
                          // with the far model wherever it stands (Renderer::lowDetail)
};

struct WorldRing { // a radial-fill image standing in the world (a house's capture clock)
    Vec3 at;
    float fill = 1.0f;
    Color color;
    int nesting = 0; // 0 outermost; further images of the same parent sit inside
};
struct WorldLabel {
    Vec3 at;
    std::string text;
    Color color;
};
struct Effect {
    Vec3 at;
    float age = 0.0f; // seconds since shown
    bool cloud = false;
};
struct WorldPlate { // an image standing in the world with texts on it (a name plate)
    Vec3 at;
    Color color;
    std::string text;   // its texts, in order, one space apart
    float scale = 1.0f; // a leader's plate grows with its crowd
};
struct CameraView { // the scene's camera, as its object stands
    Vec3 eye;
    Quat rotation;
    float fieldOfView = 60.0f;
};

struct FrameView {
    std::array<std::vector<Instance>, kMeshCount> instances;
    std::optional<std::pair<Vec3, Vec3>> ground; // map corners
    std::optional<Vec3> focus;                   // the camera target's position
    std::optional<CameraView> camera;            // none: the window follows the target itself
    std::vector<WorldRing> rings;
    std::vector<WorldPlate> plates;
    std::vector<WorldLabel> labels;
    std::vector<Effect> effects;

    std::size_t figureCount() const { return instances[std::size_t(MeshKind::Figure)].size(); }
};

// The model a renderer shows: its mesh name when it names one, else a guess from the kind of
// renderer and the names of its object, its parent and a shown model-less sibling (the part
// that tells a house's type). None: the renderer only holds a colour for parts drawn below it.
std::optional<MeshKind> meshFor(const Renderer& renderer, const GameObject& object);

// A canvas that is a root object is the screen's; one on an object in the world (a house's
// capture clock) stands in the world, its images drawn as rings and its texts as labels.
bool onScreenCanvas(const GameObject& object);

// How much larger a leader's crown and plate are drawn with this crowd behind it.
float crowdScale(std::size_t crowd);

class SceneView {
public:
    // What is shown now: the scene's drawn renderers and effects (its DrawRegistry), its world
    // texts, rings and bare scenery; the instance lists keep their storage from frame to frame.
    const FrameView& gather(const Scene& scene, const Look& look);
    const FrameView& frame() const { return frame_; }

private:
    struct Leader {
        Ref<GameObject> object;
        std::string tag;
        bool hasBody = false; // has a renderer of its own, else one is drawn for it
        Color color;
        float scale = 1.0f; // this frame's, from its crowd
    };
    void rescan(const Scene& scene, const Look& look);
    void addRenderers(const std::vector<Renderer*>& renderers, std::vector<DrawState>& states,
                      const Look& look, float dt);
    void addRenderer(Renderer& r, DrawState& state, MeshKind kind, float dt);
    void addCollider(const GameObject& go);
    void addUi(const GameObject& go);
    float scaleBelow(const GameObject& go) const; // a leader's crowd scale for what stands on it

    FrameView frame_;
    // Learnt once per level (and for objects made since): what is neither a renderer nor an
    // effect but still shows, the camera, the leaders.
    std::uint64_t load_ = ~0ull, lastId_ = 0;
    std::vector<Ref<GameObject>> scenery_, worldUi_;
    Ref<GameObject> cameraObject_;
    std::vector<Leader> leaders_;
    double lastTime_ = -1.0;
    std::unordered_map<std::uint64_t, int> ringsOnParent_;
    std::unordered_map<std::uint64_t, bool> onPlate_; // texts drawn as part of a plate
};

} // namespace throng::render
