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
#include "platform/render/look.h"
#include "platform/render/meshes.h"

namespace throng {
class Scene;
class GameObject;
class Renderer;
} // namespace throng

namespace throng::render {

struct Instance {
    glm::vec4 placeYaw; // world position, turn about the vertical axis (radians)
    glm::vec4 scale;    // x, y, z (w unused)
    glm::vec4 color;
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
    std::string text; // its texts, in order, one space apart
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

class SceneView {
public:
    // Reads every active object of the scene; `now` is game time, for effect ages.
    const FrameView& gather(const Scene& scene, const Look& look);
    const FrameView& frame() const { return frame_; }

private:
    void addRenderer(const Renderer& r, const GameObject& go, MeshKind kind, float leaderScale);
    void addCollider(const GameObject& go);
    void addUi(const GameObject& go);
    void addEffect(const GameObject& go, bool cloud, double now);

    FrameView frame_;
    std::unordered_map<std::string, std::size_t> leaderByName_;
    std::unordered_map<std::uint64_t, double> shownSince_, seen_;
    std::unordered_map<std::uint64_t, int> ringsOnParent_;
    std::unordered_map<std::uint64_t, bool> onPlate_; // texts drawn as part of a plate
};

} // namespace throng::render
