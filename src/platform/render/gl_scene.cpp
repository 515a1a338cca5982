#include "platform/render/gl_scene.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <stdexcept>
#include <string>

namespace throng::render {

namespace {

constexpr const char* kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iPlaceYaw;
layout(location = 3) in vec4 iScale;
layout(location = 4) in vec4 iColor;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec4 vColor;
out vec3 vWorld;
void main() {
    float c = cos(iPlaceYaw.w), s = sin(iPlaceYaw.w);
    vec3 p = aPos * iScale.xyz;
    vec3 n = aNormal / max(iScale.xyz, vec3(1e-3));
    vWorld = vec3(c * p.x + s * p.z, p.y, -s * p.x + c * p.z) + iPlaceYaw.xyz;
    vNormal = vec3(c * n.x + s * n.z, n.y, -s * n.x + c * n.z);
    vColor = iColor;
    gl_Position = uViewProj * vec4(vWorld, 1.0);
}
)";

constexpr const char* kFragment = R"(#version 330 core
in vec3 vNormal;
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uLight;
uniform int uGround;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    float diffuse = abs(dot(n, uLight));
    vec3 base = vColor.rgb;
    if (uGround == 1) {
        vec2 cell = abs(fract(vWorld.xz / 4.0) - 0.5);
        base *= mix(1.0, 0.88, step(0.485, max(cell.x, cell.y)));
    }
    // A little lift keeps the black team readable.
    fragColor = vec4(base * (0.5 + 0.55 * diffuse) + vec3(0.035), vColor.a);
}
)";

unsigned compile(GLenum type, const char* source) {
    const unsigned shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    int ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        throw std::runtime_error(std::string("shader did not compile: ") + log);
    }
    return shader;
}

} // namespace

GlScene::GlScene() {
    const unsigned vs = compile(GL_VERTEX_SHADER, kVertex), fs = compile(GL_FRAGMENT_SHADER, kFragment);
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    int ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) throw std::runtime_error("shader program did not link");
    viewProjLoc_ = glGetUniformLocation(program_, "uViewProj");
    groundLoc_ = glGetUniformLocation(program_, "uGround");
    lightLoc_ = glGetUniformLocation(program_, "uLight");

    for (std::size_t k = 0; k < kMeshCount; ++k) {
        const Mesh mesh = buildMesh(static_cast<MeshKind>(k));
        Model& m = models_[k];
        m.vertexCount = static_cast<int>(mesh.size());
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vertices);
        glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.size() * sizeof(Vertex)), mesh.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, normal)));
        glGenBuffers(1, &m.instances);
        glBindBuffer(GL_ARRAY_BUFFER, m.instances);
        for (unsigned a = 0; a < 3; ++a) {
            glEnableVertexAttribArray(2 + a);
            glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(a * sizeof(glm::vec4)));
            glVertexAttribDivisor(2 + a, 1);
        }
    }
    glBindVertexArray(0);
}

GlScene::~GlScene() {
    for (Model& m : models_) {
        glDeleteBuffers(1, &m.vertices);
        glDeleteBuffers(1, &m.instances);
        glDeleteVertexArrays(1, &m.vao);
    }
    glDeleteProgram(program_);
}

void GlScene::drawModel(MeshKind kind, const std::vector<Instance>& list) {
    if (list.empty()) return;
    Model& m = models_[static_cast<std::size_t>(kind)];
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.instances);
    const auto bytes = static_cast<GLsizeiptr>(list.size() * sizeof(Instance));
    if (list.size() > m.capacity) {
        m.capacity = list.size() * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.capacity * sizeof(Instance)), nullptr,
                     GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, list.data());
    glDrawArraysInstanced(GL_TRIANGLES, 0, m.vertexCount, static_cast<GLsizei>(list.size()));
    triangles_ += list.size() * static_cast<std::size_t>(m.vertexCount / 3);
}

void GlScene::draw(const FrameView& frame, const glm::mat4& viewProjection, const Vec3& eye, int width,
                   int height) {
    triangles_ = 0;
    glViewport(0, 0, width, height);
    glClearColor(0.16f, 0.19f, 0.24f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(program_);
    glUniformMatrix4fv(viewProjLoc_, 1, GL_FALSE, &viewProjection[0][0]);
    const Vec3 light = glm::normalize(Vec3(0.4f, 1.0f, -0.3f));
    glUniform3f(lightLoc_, light.x, light.y, light.z);
    glUniform1i(groundLoc_, 0);

    // Figures: nearest first, so that what stands behind fails the depth test early; far
    // ones with the simpler model.
    near_.clear();
    far_.clear();
    const float farSquared = farFigures * farFigures;
    auto away = [&](const Instance& i) {
        const Vec3 d = Vec3(i.placeYaw) - eye;
        return glm::dot(d, d);
    };
    for (const Instance& figure : frame.instances[std::size_t(MeshKind::Figure)])
        (away(figure) > farSquared ? far_ : near_).push_back(figure);
    std::sort(near_.begin(), near_.end(),
              [&](const Instance& a, const Instance& b) { return away(a) < away(b); });
    drawModel(MeshKind::Figure, near_);
    drawModel(MeshKind::FigureFar, far_);
    for (std::size_t k = 0; k < kMeshCount; ++k) {
        const auto kind = static_cast<MeshKind>(k);
        if (kind != MeshKind::Ground && kind != MeshKind::Figure && kind != MeshKind::FigureFar)
            drawModel(kind, frame.instances[k]);
    }

    // The ground last: the parts of it under models are never shaded.
    if (frame.ground) {
        const auto& [lo, hi] = *frame.ground;
        const Vec3 centre = (lo + hi) * 0.5f;
        glUniform1i(groundLoc_, 1);
        drawModel(MeshKind::Ground,
                  {{glm::vec4(centre.x, lo.y, centre.z, 0.0f),
                    glm::vec4(hi.x - lo.x, 1.0f, hi.z - lo.z, 0.0f), glm::vec4(0.46f, 0.60f, 0.36f, 1.0f)}});
        glUniform1i(groundLoc_, 0);
    }
    glBindVertexArray(0);
    glUseProgram(0);
}

} // namespace throng::render
