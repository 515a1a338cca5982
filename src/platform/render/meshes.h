#pragma once
// The window's low-poly models, built in code: positions and flat normals, triangles wound
// counter-clockwise seen from outside (the window culls the faces turned away). Sizes are unit footprints
// that instances scale.
#include <array>
#include <cstddef>
#include <vector>

#include "platform/core/math.h"

namespace throng::render {

enum class MeshKind : std::size_t {
    Figure,    // crowd member / leader: head, body, arms and legs, 1.8 units tall
    FigureFar, // the same figure far from the camera: 10 triangles, no limbs
    Block,     // unit cube centred on its origin
    Ground,    // unit square in the xz plane
    Disc,      // flat unit-radius disc a hair above the ground
    Crown,     // small five-point crown
    OneStorey, // checkpoint houses: unit footprint, base at y = 0, a storey is 1 high
    TwoStorey,
    ThreeStorey,
    NormalHouse, // self-contained houses
    BoxHouse,
    MultiStorey,
    Shadow, // unit square on the ground: the soft round shadow under a figure or a house
    Count
};
inline constexpr std::size_t kMeshCount = static_cast<std::size_t>(MeshKind::Count);

// Which part of a figure a vertex belongs to: the vertex shader swings limbs about their joint.
enum class Part : int { Rigid = 0, LeftArm, RightArm, LeftLeg, RightLeg };
inline constexpr float kHipHeight = 0.80f, kShoulderHeight = 1.36f; // the joints limbs swing about

struct Vertex {
    Vec3 position;
    Vec3 normal;
    float part = 0.0f; // a Part, as the shader reads it
};
using Mesh = std::vector<Vertex>; // three vertices a triangle

Mesh buildMesh(MeshKind kind);
inline std::size_t triangleCount(const Mesh& m) {
    return m.size() / 3;
}

} // namespace throng::render
