#pragma once
// Draws a FrameView with OpenGL 3.3 core: one instanced draw call per model, what is off screen
// left out. Figures walk in the vertex shader from their instance's speed, phase and lean; far
// ones blend into a cheaper model over a band of distance; every figure and house stands on a
// soft round shadow under a directional light.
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

    // Figures further than `farFigures` from the eye are drawn with the simpler model; within
    // `fadeBand` either side of it the two dissolve into each other, so none pops.
    float farFigures = 40.0f;
    float fadeBand = 4.0f;

    void draw(const FrameView& frame, const glm::mat4& viewProjection, const Vec3& eye, int width,
              int height);
    std::size_t trianglesDrawn() const { return triangles_; }
    std::size_t drawCalls() const { return calls_; }

private:
    struct Model {
        unsigned vao = 0, vertices = 0, instances = 0;
        int vertexCount = 0;
        std::size_t capacity = 0;
    };
    struct Program {
        unsigned id = 0;
        int viewProj = -1, light = -1, ground = -1;
    };
    static Program build(int mode, int fade);
    void drawModel(MeshKind kind, const std::vector<Instance>& list);
    void use(int program);

    std::array<Program, 7> programs_{};
    unsigned groundTexture_ = 0;
    glm::mat4 viewProjection_{1.0f};
    Vec3 light_{0.0f, 1.0f, 0.0f};
    std::array<Model, kMeshCount> models_{};
    std::size_t triangles_ = 0, calls_ = 0;
    // This frame's lists, kept so their storage is reused.
    std::vector<Instance> near_, far_, band_, shown_, shadows_;
    std::vector<std::pair<float, std::uint32_t>> order_;
};

} // namespace throng::render
