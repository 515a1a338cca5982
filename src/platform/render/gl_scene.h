#pragma once
// Draws a FrameView with OpenGL 3.3 core: one instanced draw call per model.
#include <array>
#include <cstddef>
#include <vector>

#include "platform/render/meshes.h"
#include "platform/render/scene_view.h"

namespace throng::render {

class GlScene {
public:
    GlScene(); // needs a current GL context
    ~GlScene();
    GlScene(const GlScene&) = delete;
    GlScene& operator=(const GlScene&) = delete;

    // Figures further than `farFigures` from the eye are drawn with the simpler model.
    float farFigures = 40.0f;

    void draw(const FrameView& frame, const glm::mat4& viewProjection, const Vec3& eye, int width,
              int height);
    std::size_t trianglesDrawn() const { return triangles_; }

private:
    struct Model {
        unsigned vao = 0, vertices = 0, instances = 0;
        int vertexCount = 0;
        std::size_t capacity = 0;
    };
    void drawModel(MeshKind kind, const std::vector<Instance>& list);

    unsigned program_ = 0;
    int viewProjLoc_ = -1, groundLoc_ = -1, lightLoc_ = -1;
    std::array<Model, kMeshCount> models_{};
    std::size_t triangles_ = 0;
    std::vector<Instance> near_, far_;
};

} // namespace throng::render
