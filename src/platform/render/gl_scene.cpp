/*
 * Draws the 3D world of one frame with OpenGL. The constructor builds the shader programs, the
 * ground texture, the instance buffer and one vertex array per model, so a GL context must be
 * current from then until destruction. In a frame, draw() culls what the FrameView holds, and
 * queue() gathers the survivors in staged_ and notes each batch in draws_. upload() then sends the
 * staged instances to the buffer texture, and submit() issues the batches in an order other than
 * the queued one: ground, shadows, models. The vertex shader finds its instance from uBase plus
 * the copy number stored in each corner.
 */
#include "platform/render/gl_scene.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/render/ground_texture.h"
#include "platform/render/walk.h"

namespace throng::render {

namespace {

// Modes of the one shader program.
enum Mode { kPlain = 0, kGround = 1, kHouse = 2, kFigure = 3, kShadow = 4 };
// Index into programs_, so the constructor has to fill a slot for every entry. Draws carry this
// number too, and submit() compares it with current_ to avoid needless program switches.
enum ProgramId {
    kPlainProgram,
    kGroundProgram,
    kHouseProgram,
    kFigureProgram,
    kNearFadeProgram,
    kFarFadeProgram,
    kShadowProgram
};

// The walk's sums are those of walk.h, with its constants passed in below.
constexpr const char* kVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aPart;
layout(location = 3) in float aCopy; // which copy of the model in the batch: its instance
uniform mat4 uViewProj;
uniform samplerBuffer uInstances; // four texels an instance (see Instance)
uniform int uBase;                // the batch's first instance
uniform vec3 uGroundLight;        // what the light makes of a face turned up
out vec3 vNormal;
out vec4 vColor;
out vec3 vWorld;
out vec3 vLocal;
flat out float vFade;
flat out float vFlash;
void main() {
    int at = (uBase + int(aCopy)) * 4;
    vec4 iPlaceYaw = texelFetch(uInstances, at);
    vec4 iScale = texelFetch(uInstances, at + 1);
    vec4 iColor = texelFetch(uInstances, at + 2);
    vec4 iWalk = texelFetch(uInstances, at + 3);
    vec3 p = aPos;
    vec3 n = aNormal;
#if MODE == 3
    {
        float share = clamp(iWalk.x / FULL_SWING_SPEED, 0.0, 1.0);
        float swing = sin(iWalk.y) * share * MAX_SWING;
        int part = int(aPart + 0.5);
        if (part != 0) {
            // An arm swings with the opposite leg, about its shoulder or hip.
            float a = (part == 1 || part == 4) ? swing : -swing;
            float pivot = part <= 2 ? SHOULDER : HIP;
            float c = cos(a), s = sin(a);
            float y = p.y - pivot;
            p.yz = vec2(pivot + c * y - s * p.z, s * y + c * p.z);
            n.yz = vec2(c * n.y - s * n.z, s * n.y + c * n.z);
        }
        p.y += abs(cos(iWalk.y)) * share * BOB;
        // Forward with speed, sideways into the turn, from the feet.
        p.z += p.y * share * 0.12;
        p.x += p.y * sin(iWalk.z);
    }
#endif
    float c = cos(iPlaceYaw.w), s = sin(iPlaceYaw.w);
    vLocal = aPos;
    p *= iScale.xyz;
    n /= max(iScale.xyz, vec3(1e-3));
    vWorld = vec3(c * p.x + s * p.z, p.y, -s * p.x + c * p.z) + iPlaceYaw.xyz;
    vNormal = vec3(c * n.x + s * n.z, n.y, -s * n.x + c * n.z);
    vColor = iColor;
#if MODE == 1
    vColor.rgb *= 2.0 * uGroundLight; // flat: lit once for the whole ground
#endif
    vFade = iWalk.w;
    vFlash = iScale.w;
    gl_Position = uViewProj * vec4(vWorld, 1.0);
}
)";

// With FADE, a figure in the band is drawn by two programs with the same vFade: FADE 0 drops the
// pixels where d < vFade and FADE 1 drops the others, so the two patterns fit together without
// blending or sorting. At vFade 0.25 the near model keeps about three quarters of its pixels.
// House storeys are one unit high in model space, and window centres fall where along is -1/3, 0
// and 1/3.
constexpr const char* kFragment = R"(
in vec3 vNormal;
in vec4 vColor;
in vec3 vWorld;
in vec3 vLocal;
flat in float vFade;
flat in float vFlash;
uniform vec3 uLight;
uniform sampler2D uGround;
out vec4 fragColor;
// Only the programs that need it discard: the others keep the early depth test.
void main() {
#ifdef FADE
    {
        // Screen-door blend between the near and the far model.
        float d = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
        if ((FADE == 0) == (d < vFade)) discard;
    }
#endif
#if MODE == 1
    // One sample and no light of its own: on a software renderer the ground's full screen
    // costs more than the crowd.
    fragColor = vec4(texture(uGround, vWorld.xz / 14.0).rgb * vColor.rgb + vec3(0.03), 1.0);
#elif MODE == 4
    float r = length(vLocal.xz);
    float a = (1.0 - smoothstep(0.15, 1.0, r)) * vColor.a;
    if (a < 0.004) discard;
    fragColor = vec4(0.02, 0.03, 0.06, a);
#else
    vec3 n = normalize(vNormal);
    vec3 base = vColor.rgb;
#if MODE == 2
    {
        // A line where each storey meets the next, and windows on the walls.
        float f = fract(vLocal.y);
        if (abs(n.y) < 0.2) {
            if (vLocal.y > 0.1 && f < 0.06) base *= 0.62;
            float along = abs(vNormal.x) > abs(vNormal.z) ? vLocal.z : vLocal.x;
            float w = fract(along * 3.0 + 0.5);
            if (f > 0.38 && f < 0.74 && w > 0.3 && w < 0.7) base = mix(base, vec3(0.12, 0.17, 0.26), 0.75);
        }
        base *= mix(0.72, 1.0, clamp(vWorld.y / 1.2, 0.0, 1.0)); // darker where the walls meet the ground
    }
#elif MODE == 3
    base *= mix(0.78, 1.0, clamp(vWorld.y / 0.9, 0.0, 1.0));
#endif
    base = mix(base, vec3(1.0), vFlash * 0.85);
    float diffuse = max(dot(n, uLight), 0.0);
    vec3 ambient = mix(AMBIENT_DOWN, AMBIENT_UP, n.y * 0.5 + 0.5);
    // A little lift keeps the black team readable.
    fragColor = vec4(base * (ambient + SUN * diffuse * 0.7) + vec3(0.03), vColor.a);
#endif
}
)";

// The light: what faces turned down and up get from the sky, and the sun's colour.
constexpr Vec3 kAmbientDown{0.40f, 0.38f, 0.37f}, kAmbientUp{0.60f, 0.66f, 0.76f}, kSun{1.0f, 0.95f, 0.86f};

// One program per mode, and for figures in the fading band one per model.
std::string header(int mode, int fade) {
    using namespace walk;
    // GLSL wants #version ahead of everything but blanks and comments, so this text goes in front
    // of the shader source and the sources hold no version line of their own.
    std::string h = "#version 330 core\n#define MODE " + std::to_string(mode) + "\n";
    // A negative fade leaves FADE undefined, which compiles the discard out; 0 is the near model's
    // half of the blend and 1 the far model's.
    if (fade >= 0) h += "#define FADE " + std::to_string(fade) + "\n";
    // to_string writes a float with six decimals, so 0.40f becomes 0.400000, which GLSL reads as a
    // float literal.
    auto vec3 = [](const Vec3& v) {
        return "vec3(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
    };
    h += "#define AMBIENT_DOWN " + vec3(kAmbientDown) + "\n#define AMBIENT_UP " + vec3(kAmbientUp) +
         "\n#define SUN " + vec3(kSun) + "\n";
    // Read by the figure mode alone; in the other programs these are unused defines and cost
    // nothing.
    h += "#define FULL_SWING_SPEED " + std::to_string(kFullSwingSpeed) + "\n#define MAX_SWING " +
         std::to_string(kMaxSwing) + "\n#define BOB " + std::to_string(kBob) + "\n#define SHOULDER " +
         std::to_string(kShoulderHeight) + "\n#define HIP " + std::to_string(kHipHeight) + "\n";
    return h;
}

// Returns a shader the caller has to delete. A failed compile throws with the driver's log, cut to
// fit the 1024 bytes.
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

// The six planes of the view, each as (normal, distance): inside where all are >= 0.
std::array<glm::vec4, 6> frustum(const glm::mat4& m) {
    // GLM stores columns, so after the transpose t[i] is row i of the matrix. The clip rule -w <=
    // x <= w then reads as row 3 plus or minus row 0, dotted with the point, being >= 0; y and z
    // go the same way, with z from -w to w as OpenGL has it by default.
    const glm::mat4 t = glm::transpose(m);
    std::array<glm::vec4, 6> planes{t[3] + t[0], t[3] - t[0], t[3] + t[1],
                                    t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    // With normals of length one, the plane's dot product is a distance in world units, which
    // inView() needs to compare it with a radius.
    for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));
    return planes;
}

// Rejects a sphere only when it lies wholly behind one plane. One just outside a corner of the
// view may still pass, which costs a draw but never makes a visible model vanish.
bool inView(const std::array<glm::vec4, 6>& planes, const glm::vec3& centre, float radius) {
    for (const glm::vec4& p : planes)
        if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return false;
    return true;
}

// Relies on the order of MeshKind: a house kind placed outside this range would be drawn by the
// plain program, with no windows or shadow, and culled by the bounds of a small box.
bool isHouse(MeshKind k) {
    return k >= MeshKind::OneStorey && k <= MeshKind::MultiStorey;
}

} // namespace

// Compiles the two shared sources under one header, so both stages agree on MODE and FADE. Throws
// if either stage fails to compile or the program fails to link.
GlScene::Program GlScene::build(int mode, int fade) {
    const std::string head = header(mode, fade);
    const std::string vertex = head + kVertex, fragment = head + kFragment;
    const unsigned vs = compile(GL_VERTEX_SHADER, vertex.c_str()),
                   fs = compile(GL_FRAGMENT_SHADER, fragment.c_str());
    Program p;
    p.id = glCreateProgram();
    glAttachShader(p.id, vs);
    glAttachShader(p.id, fs);
    glLinkProgram(p.id);
    // Deleting an attached shader only marks it: GL keeps it until the program itself is deleted,
    // so the destructor need not know about shaders.
    glDeleteShader(vs);
    glDeleteShader(fs);
    int ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) throw std::runtime_error("shader program did not link");
    // A uniform the mode doesn't use gives location -1, which glUniform calls silently ignore.
    // That lets submit() set the same uniforms on every program.
    p.viewProj = glGetUniformLocation(p.id, "uViewProj");
    p.light = glGetUniformLocation(p.id, "uLight");
    p.groundLight = glGetUniformLocation(p.id, "uGroundLight");
    p.base = glGetUniformLocation(p.id, "uBase");
    // Samplers never change unit: set once.
    glUseProgram(p.id);
    // Unit 0 for the ground and unit 1 for the instances; draw() binds its textures to these same
    // units.
    glUniform1i(glGetUniformLocation(p.id, "uGround"), 0);
    glUniform1i(glGetUniformLocation(p.id, "uInstances"), 1);
    glUseProgram(0);
    return p;
}

GlScene::GlScene() {
    programs_[kPlainProgram] = build(kPlain, -1);
    programs_[kGroundProgram] = build(kGround, -1);
    programs_[kHouseProgram] = build(kHouse, -1);
    programs_[kFigureProgram] = build(kFigure, -1);
    programs_[kNearFadeProgram] = build(kFigure, 0);
    programs_[kFarFadeProgram] = build(kFigure, 1);
    programs_[kShadowProgram] = build(kShadow, -1);

    constexpr int kGroundSize = 512;
    const std::vector<std::uint8_t> ground = groundTexture(kGroundSize);
    glGenTextures(1, &groundTexture_);
    glBindTexture(GL_TEXTURE_2D, groundTexture_);
    // The texels are packed without padding. A row of 512 is 1536 bytes and would suit the default
    // alignment of 4 as well, but 1 holds for any size.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, kGroundSize, kGroundSize, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 ground.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The shader samples at world x and z divided by 14, far beyond 0 to 1, so the texture must
    // repeat: one tile covers 14 world units.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);

    // The frame's instances, all in one buffer the vertex shader reads as a texture.
    glGenBuffers(1, &instanceBuffer_);
    glGenTextures(1, &instanceTexture_);
    glBindBuffer(GL_TEXTURE_BUFFER, instanceBuffer_);
    glBufferData(GL_TEXTURE_BUFFER, sizeof(Instance), nullptr, GL_STREAM_DRAW);
    glBindTexture(GL_TEXTURE_BUFFER, instanceTexture_);
    // This ties the texture to the buffer object, not to its present store, so upload() can
    // allocate a new store without attaching it again.
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, instanceBuffer_);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
    int texels = 0;
    glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &texels);
    // The driver's limit is in texels: 65536 of them, at four an instance, hold 16384 instances.
    // The floor of kCopies matches the largest piece submit() uploads when a frame has to be
    // split.
    maxInstances_ = std::max<std::size_t>(kCopies, std::size_t(std::max(texels, 0)) / kTexelsPerInstance);

    for (std::size_t k = 0; k < kMeshCount; ++k) {
        const Mesh mesh = buildMesh(static_cast<MeshKind>(k));
        // Each distinct corner once, the triangles as indices into them.
        std::vector<Vertex> corners;
        std::vector<std::uint32_t> triangles;
        for (const Vertex& v : mesh) {
            // The part counts as well as position and normal: corners that touch but belong to
            // different limbs must stay apart, since the shader swings them differently.
            auto same = [&](const Vertex& c) {
                return c.position == v.position && c.normal == v.normal && c.part == v.part;
            };
            const auto it = std::find_if(corners.begin(), corners.end(), same);
            // Taken before the push below, which may move the vector's storage. For a new corner
            // the search ends at end(), so the index equals the present size, just the slot the
            // push fills: with 4 corners held, index 4.
            triangles.push_back(static_cast<std::uint32_t>(it - corners.begin()));
            if (it == corners.end()) corners.push_back(v);
        }
        // kCopies copies of the model, each corner told which copy it is: a batch of instances
        // is one plain draw, which a software renderer runs far faster than as instances.
        struct Corner {
            // Must stay the first member: the attribute offsets below are measured within Vertex
            // but used within Corner, which agrees only while v sits at offset 0.
            Vertex v;
            float copy;
        };
        std::vector<Corner> copies;
        std::vector<std::uint32_t> indices;
        copies.reserve(corners.size() * kCopies);
        indices.reserve(triangles.size() * kCopies);
        for (std::size_t c = 0; c < kCopies; ++c) {
            // Shifts the indices to this copy's own corners: with 24 corners a model, copy 2
            // starts at 48 and its index 5 becomes 53.
            const auto first = static_cast<std::uint32_t>(copies.size());
            for (const Vertex& v : corners) copies.push_back({v, float(c)});
            for (std::uint32_t i : triangles) indices.push_back(first + i);
        }
        Model& m = models_[k];
        // Counts the indices of a single copy. submit() multiplies it by the number of instances,
        // which draws the first n copies in the buffer.
        m.indexCount = static_cast<int>(triangles.size());
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vertices);
        glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(copies.size() * sizeof(Corner)), copies.data(),
                     GL_STATIC_DRAW);
        glGenBuffers(1, &m.indices);
        // The vertex array remembers the element buffer bound while it is itself bound, so this
        // must follow glBindVertexArray, and submit() needs to bind nothing but the array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // Each pointer call captures the buffer now bound to GL_ARRAY_BUFFER. The locations 0 to 3
        // are those declared in kVertex.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Corner),
                              reinterpret_cast<void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Corner),
                              reinterpret_cast<void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(Corner),
                              reinterpret_cast<void*>(offsetof(Vertex, part)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(Corner),
                              reinterpret_cast<void*>(offsetof(Corner, copy)));
    }
    glBindVertexArray(0);
}

// Has to run while the context that made these objects is still current.
GlScene::~GlScene() {
    for (Model& m : models_) {
        glDeleteBuffers(1, &m.vertices);
        glDeleteBuffers(1, &m.indices);
        glDeleteVertexArrays(1, &m.vao);
    }
    glDeleteTextures(1, &instanceTexture_);
    glDeleteBuffers(1, &instanceBuffer_);
    glDeleteTextures(1, &groundTexture_);
    for (const Program& p : programs_) glDeleteProgram(p.id);
}

// Notes the batch by its offset in staged_, not by pointer, because later inserts may move the
// storage. An empty list adds no draw, so the ranges draw() marks in draws_ stay right.
void GlScene::queue(int program, MeshKind kind, const std::vector<Instance>& list) {
    if (list.empty()) return;
    draws_.push_back({program, kind, staged_.size(), list.size()});
    staged_.insert(staged_.end(), list.begin(), list.end());
}

// Writes the instances from the start of the buffer, over whatever it held. The count must not
// exceed maxInstances_; both callers see to that.
void GlScene::upload(const Instance* first, std::size_t count) {
    glBindBuffer(GL_TEXTURE_BUFFER, instanceBuffer_);
    const auto bytes = static_cast<GLsizeiptr>(count * sizeof(Instance));
    // Grows by doubling, so a slowly rising crowd doesn't change the size every frame: from 100, a
    // count of 130 gives 200. The cap can't fall below count, given the limit above.
    if (count > capacity_) capacity_ = std::min(std::max(count, capacity_ * 2), maxInstances_);
    // A fresh store each time, so the driver never waits for the last frame's draws.
    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(capacity_ * sizeof(Instance)), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_TEXTURE_BUFFER, 0, bytes, first);
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
}

// Draws one batch in pieces of at most kCopies instances. Program uniforms are set only on a
// switch, which suffices because they stay the same throughout a frame.
void GlScene::submit(const Draw& d, bool wholeFrame) {
    const Program& p = programs_[std::size_t(d.program)];
    if (d.program != current_) {
        glUseProgram(p.id);
        glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &viewProjection_[0][0]);
        glUniform3f(p.light, light_.x, light_.y, light_.z);
        glUniform3f(p.groundLight, groundLight_.x, groundLight_.y, groundLight_.z);
        current_ = d.program;
    }
    const Model& m = models_[static_cast<std::size_t>(d.kind)];
    glBindVertexArray(m.vao);
    for (std::size_t done = 0; done < d.count; done += kCopies) {
        const std::size_t n = std::min(kCopies, d.count - done);
        if (!wholeFrame) upload(staged_.data() + d.first + done, n); // a frame too large for one buffer
        // When the whole frame is uploaded, the base is the piece's place in staged_: with first
        // 300, count 150 and pieces of 64, it is 300, 364 and 428. Otherwise the piece was just
        // written to the buffer's start, so the base is 0.
        glUniform1i(p.base, wholeFrame ? static_cast<int>(d.first + done) : 0);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n) * m.indexCount, GL_UNSIGNED_INT, nullptr);
        ++calls_;
    }
    triangles_ += d.count * static_cast<std::size_t>(m.indexCount / 3);
}

// Culls and queues everything first, then uploads, then touches the drawing state. The eye serves
// only to measure how far figures are; the view itself comes from the matrix.
void GlScene::draw(const FrameView& frame, const glm::mat4& viewProjection, const Vec3& eye, int width,
                   int height) {
    triangles_ = calls_ = 0;
    viewProjection_ = viewProjection;
    const Vec3 light = light_ = glm::normalize(Vec3(0.45f, 1.0f, -0.35f));
    // The fragment shader's own sum of ambient and sun for a normal pointing straight up, where
    // the diffuse term is light.y. Keep the two alike, or the ground and the models will seem lit
    // differently.
    groundLight_ = kAmbientUp + kSun * std::max(light.y, 0.0f) * 0.7f;
    const auto planes = frustum(viewProjection);
    staged_.clear();
    draws_.clear();

    // The ground first, under everything and tested against nothing.
    if (frame.ground) {
        const auto& [lo, hi] = *frame.ground;
        const Vec3 centre = (lo + hi) * 0.5f;
        shown_.assign(
            {{glm::vec4(centre.x, lo.y, centre.z, 0.0f), glm::vec4(hi.x - lo.x, 1.0f, hi.z - lo.z, 0.0f),
              glm::vec4(0.46f, 0.60f, 0.36f, 1.0f)}});
        queue(kGroundProgram, MeshKind::Ground, shown_);
    }
    // Marks the end of the ground in draws_. Together with modelDraws it splits the list into
    // ground, models and shadows, so the queue calls can't be reordered freely.
    const std::size_t groundDraws = draws_.size();

    // Shadows fall a little away from the light.
    const Vec3 cast = Vec3(-light.x, 0.0f, -light.z) * 0.35f;
    shadows_.clear();
    // The shift grows with the radius: at radius 2 the shadow moves about 0.27 towards -x and 0.21
    // towards +z. It is called only for what passed the view test, so a model out of view loses
    // its shadow as well.
    auto shadow = [&](const Instance& i, float radius) {
        shadows_.push_back(
            {glm::vec4(i.placeYaw.x + cast.x * radius, 0.0f, i.placeYaw.z + cast.z * radius, 0.0f),
             glm::vec4(radius, 1.0f, radius, 0.0f), glm::vec4(0, 0, 0, 0.65f)});
    };

    // Figures in view: nearest first (in coarse steps of distance), so that what stands behind
    // fails the depth test early; far ones with the simpler model, a band between with both.
    near_.clear();
    far_.clear();
    order_.clear();
    const auto& figures = frame.instances[std::size_t(MeshKind::Figure)];
    const float bandLo = farFigures - fadeBand, bandHi = farFigures + fadeBand;
    for (std::uint32_t n = 0; n < figures.size(); ++n) {
        const Instance& figure = figures[n];
        const Vec3 at(figure.placeYaw);
        // The sphere sits 0.9 of the scale above the feet with radius 1.2 of it, so it reaches
        // from 0.3 below them to 2.1 above, with room for swinging limbs.
        if (!inView(planes, at + Vec3(0, 0.9f * figure.scale.y, 0), 1.2f * figure.scale.y)) continue;
        const float away = glm::length(at - eye);
        // Far figures are a few pixels tall: their shadows would cost more than they show. A
        // figure asked to be cheap is drawn as a far one, wherever it stands.
        const bool cheap = away >= bandHi || figure.walk.w > 0.0f;
        if (cheap) {
            far_.push_back(figure);
            // On the way in, walk.w is the request to be drawn cheaply; in the staged data it is
            // the blend share. Clearing it keeps the first meaning out of the second.
            far_.back().walk.w = 0.0f;
        } else {
            shadow(figure, 0.5f * figure.scale.x);
            order_.emplace_back(away, n);
        }
    }
    // Only whole units of distance count: 12.2 and 12.9 are equal here and may come out in either
    // order.
    std::sort(order_.begin(), order_.end(),
              [](const auto& a, const auto& b) { return int(a.first) < int(b.first); });
    band_.clear();
    for (const auto& [away, n] : order_) {
        Instance figure = figures[n];
        // The share of the far model, rising across the band: with a band from 35 to 45, a figure
        // at 42 gets 0.7. With no band width, every figure left here is at or before bandLo, so
        // the division is never reached.
        figure.walk.w = away <= bandLo ? 0.0f : (away - bandLo) / (bandHi - bandLo);
        (figure.walk.w > 0.0f ? band_ : near_).push_back(figure);
    }
    queue(kFigureProgram, MeshKind::Figure, near_);
    queue(kFigureProgram, MeshKind::FigureFar, far_);
    // The same list goes to both fading programs, so each figure has equal shares in its two
    // drawings and their pixel patterns complement each other.
    queue(kNearFadeProgram, MeshKind::Figure, band_);
    queue(kFarFadeProgram, MeshKind::FigureFar, band_);

    for (std::size_t k = 0; k < kMeshCount; ++k) {
        const auto kind = static_cast<MeshKind>(k);
        if (kind == MeshKind::Ground || kind == MeshKind::Figure || kind == MeshKind::FigureFar ||
            kind == MeshKind::Shadow)
            continue;
        shown_.clear();
        for (const Instance& i : frame.instances[k]) {
            // Houses stand on their placement point and are allowed 5 model units of height, so
            // their sphere is centred half that high; other models are centred on the point. A
            // house scaled 2, 1, 2 has half sizes 1, 2.5, 1 and a radius of about 2.87. A taller
            // house model needs a larger bound here, or it would vanish while its top still shows.
            const Vec3 half = glm::vec3(i.scale) * (isHouse(kind) ? Vec3(0.5f, 2.5f, 0.5f) : Vec3(0.5f));
            const float radius = glm::length(half);
            if (!inView(planes, Vec3(i.placeYaw) + (isHouse(kind) ? Vec3(0, half.y, 0) : Vec3(0.0f)), radius))
                continue;
            shown_.push_back(i);
            if (isHouse(kind)) shadow(i, 0.8f * std::max(i.scale.x, i.scale.z));
        }
        queue(isHouse(kind) ? kHouseProgram : kPlainProgram, kind, shown_);
    }
    const std::size_t modelDraws = draws_.size();
    // Queued last because the loops above are still adding shadows until now, though they are
    // drawn before the models.
    queue(kShadowProgram, MeshKind::Shadow, shadows_);

    // One upload of the whole frame when it fits the buffer texture, else a batch at a time.
    const bool wholeFrame = staged_.size() <= maxInstances_;
    // Has to follow the last queue() call, since instances staged later would not reach the
    // buffer.
    if (wholeFrame && !staged_.empty()) upload(staged_.data(), staged_.size());

    glViewport(0, 0, width, height);
    // Beyond the map's edge: a dim, out-of-bounds grass, so the arena's border reads as land
    // that can't be walked rather than a hole in the world.
    glClearColor(0.22f, 0.30f, 0.19f, 1.0f);
    // glClear obeys the depth mask: were it still off from earlier drawing, the old depths would
    // survive and hide parts of the new frame.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The view mirrors x (see camera.cpp), so faces wound counter-clockwise in the world show
    // clockwise on screen; those turned away are never drawn.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_BUFFER, instanceTexture_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, groundTexture_);
    // Matches no program, so the first submit() binds its own and sends this frame's matrix and
    // light.
    current_ = -1;
    // The ground, then the shadows blended over it: both lie flat under everything else, so
    // neither reads nor writes depth, and what stands on them covers them.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    for (std::size_t d = 0; d < groundDraws; ++d) submit(draws_[d], wholeFrame);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (std::size_t d = modelDraws; d < draws_.size(); ++d) submit(draws_[d], wholeFrame);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // Models come last with depth test and writes back on. Figures were queued ahead of houses and
    // other models, so they are drawn first.
    for (std::size_t d = groundDraws; d < modelDraws; ++d) submit(draws_[d], wholeFrame);
    // Culling and winding return to GL's defaults for whatever draws next. The depth test stays
    // on, and the ground texture stays bound to unit 0.
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(0);
    glUseProgram(0);
}

} // namespace throng::render
