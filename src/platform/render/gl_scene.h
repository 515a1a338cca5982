#pragma once
// Draws a FrameView with OpenGL 3.3 core: every model's instances in batches of plain draws
// that read the instance data from one buffer per frame, what is off screen left out. Figures walk in the
// vertex shader from their instance's speed, phase and lean; far ones blend into a cheaper model over a band
// of distance; every figure and house stands on a soft round shadow under a directional light.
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
    // Models are drawn in batches of up to kCopies instances, each batch one plain draw.
    static constexpr std::size_t kCopies = 256;
    static constexpr std::size_t kTexelsPerInstance = sizeof(Instance) / sizeof(glm::vec4);
    struct Model {
        unsigned vao = 0, vertices = 0, indices = 0;
        int indexCount = 0; // of one copy
    };
    struct Program {
        unsigned id = 0;
        int viewProj = -1, light = -1, groundLight = -1, base = -1;
    };
    struct Draw { // one model's instances in this frame's buffer
        int program;
        MeshKind kind;
        std::size_t first, count;
    };
    static Program build(int mode, int fade);
    void queue(int program, MeshKind kind, const std::vector<Instance>& list);
    void upload(const Instance* first, std::size_t count);
    void submit(const Draw& draw, bool wholeFrame);

    std::array<Program, 7> programs_{};
    unsigned groundTexture_ = 0, instanceBuffer_ = 0, instanceTexture_ = 0;
    std::size_t capacity_ = 0, maxInstances_ = 0; // of the instance buffer
    glm::mat4 viewProjection_{1.0f};
    Vec3 light_{0.0f, 1.0f, 0.0f}, groundLight_{1.0f};
    int current_ = -1; // the program in use
    std::array<Model, kMeshCount> models_{};
    std::size_t triangles_ = 0, calls_ = 0;
    // This frame's lists, kept so their storage is reused.
    std::vector<Instance> near_, far_, band_, shown_, shadows_, staged_;
    std::vector<Draw> draws_;
    std::vector<std::pair<float, std::uint32_t>> order_;
};

} // namespace throng::render
