/*
 * Generates the models' geometry in code as flat triangle lists, three vertices to a triangle and
 * no index list. buildMesh picks a shape by kind and a Builder gathers its triangles, from single
 * faces up to boxes, prisms and roofs. The order of a triangle's corners decides both its facing
 * and its normal, so the shapes list corners counter-clockwise as seen from the side meant to
 * show. Vertices also carry the body part they belong to, taken from the Builder's current
 * setting.
 */
#include "platform/render/meshes.h"

#include <cmath>
#include <numbers>

namespace throng::render {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

struct Builder {
    Mesh mesh;
    Part part = Part::Rigid;
    // The normal follows the right-hand rule from the corner order, so swapping two corners turns
    // the face round. The corners must not lie on one line: the cross product would be zero and
    // have no direction to normalise. Corners are not shared, which keeps faces flat-shaded.
    void tri(Vec3 a, Vec3 b, Vec3 c) {
        const Vec3 n = glm::normalize(glm::cross(b - a, c - a));
        const float p = static_cast<float>(part);
        mesh.push_back({a, n, p});
        mesh.push_back({b, n, p});
        mesh.push_back({c, n, p});
    }
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) { // a b c d counter-clockwise
        tri(a, b, c);
        tri(a, c, d);
    }
    // An axis-aligned box from min to max corner, optionally narrower at the top.
    void box(Vec3 lo, Vec3 hi, float topShrink = 0.0f, bool withBottom = true) {
        const Vec3 c = (lo + hi) * 0.5f;
        // Moves a top corner toward the box's middle by the given share: 0 leaves the walls
        // upright, 1 brings the top to a point. The figure's body, 0.26 to either side at its base
        // with a shrink of 0.2, is 0.208 at the top.
        auto top = [&](float x, float z) {
            return Vec3(x + (c.x - x) * topShrink, hi.y, z + (c.z - z) * topShrink);
        };
        const Vec3 b0(lo.x, lo.y, lo.z), b1(hi.x, lo.y, lo.z), b2(hi.x, lo.y, hi.z), b3(lo.x, lo.y, hi.z);
        const Vec3 t0 = top(lo.x, lo.z), t1 = top(hi.x, lo.z), t2 = top(hi.x, hi.z), t3 = top(lo.x, hi.z);
        quad(t0, t1, b1, b0); // -z side
        quad(t1, t2, b2, b1); // +x
        quad(t2, t3, b3, b2); // +z
        quad(t3, t0, b0, b3); // -x
        quad(t3, t2, t1, t0); // top
        if (withBottom) quad(b1, b2, b3, b0);
    }
    // A triangular prism standing upright (legs): three sides and two caps, 8 triangles.
    void prism(Vec3 centre, float r, float y0, float y1) {
        Vec3 lo[3], hi[3];
        for (int i = 0; i < 3; ++i) {
            // The quarter turn puts the first corner on the +z side, with the others at 210 and
            // 330 degrees. Only x and z of the centre are used; the heights come from y0 and y1.
            const float a = 2.0f * kPi * float(i) / 3.0f + kPi / 2.0f;
            lo[i] = Vec3(centre.x + r * std::cos(a), y0, centre.z + r * std::sin(a));
            hi[i] = Vec3(lo[i].x, y1, lo[i].z);
        }
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            quad(lo[j], lo[i], hi[i], hi[j]);
        }
        tri(hi[0], hi[2], hi[1]);
        tri(lo[0], lo[1], lo[2]);
    }
    // An eight-faced diamond (the head).
    void octahedron(Vec3 c, float r) {
        const Vec3 top = c + Vec3(0, r, 0), bottom = c - Vec3(0, r, 0);
        const Vec3 ring[4] = {c + Vec3(r, 0, 0), c + Vec3(0, 0, r), c - Vec3(r, 0, 0), c - Vec3(0, 0, r)};
        for (int i = 0; i < 4; ++i) {
            const Vec3& a = ring[i];
            const Vec3& b = ring[(i + 1) % 4];
            tri(b, a, top);
            tri(a, b, bottom);
        }
    }
    // A pitched roof over a footprint, ridge along x.
    void gable(Vec3 lo, Vec3 hi, float ridge) {
        // The eaves lie at lo.y and hi.y is not read. Two slopes and two end triangles are made,
        // with no underside.
        const float zc = (lo.z + hi.z) * 0.5f;
        const Vec3 a(lo.x, lo.y, lo.z), b(hi.x, lo.y, lo.z), c(hi.x, lo.y, hi.z), d(lo.x, lo.y, hi.z);
        const Vec3 r0(lo.x, ridge, zc), r1(hi.x, ridge, zc);
        quad(r0, r1, b, a);
        quad(r1, r0, d, c);
        tri(c, b, r1);
        tri(a, d, r0);
    }
    // As with the gable, the base height is lo.y, hi.y is ignored and the bottom stays open.
    void pyramid(Vec3 lo, Vec3 hi, float apex) {
        const Vec3 a(lo.x, lo.y, lo.z), b(hi.x, lo.y, lo.z), c(hi.x, lo.y, hi.z), d(lo.x, lo.y, hi.z);
        const Vec3 p((lo.x + hi.x) * 0.5f, apex, (lo.z + hi.z) * 0.5f);
        tri(b, a, p);
        tri(c, b, p);
        tri(d, c, p);
        tri(a, d, p);
    }
};

// 52 triangles, feet at y = 0 and the head's tip at 1.84. The part setting sticks until changed,
// so body and head must come before the first limb to stay Rigid.
Mesh figure() {
    Builder f;
    f.box(Vec3(-0.26f, 0.75f, -0.16f), Vec3(0.26f, 1.4f, 0.16f), 0.2f); // body, 12
    f.octahedron(Vec3(0.0f, 1.62f, 0.0f), 0.22f);                       // head, 8
    // Limbs, 8 triangles each, hanging from the hips and shoulders.
    f.part = Part::LeftLeg;
    f.prism(Vec3(-0.13f, 0.0f, 0.0f), 0.12f, 0.0f, kHipHeight);
    f.part = Part::RightLeg;
    f.prism(Vec3(0.13f, 0.0f, 0.0f), 0.12f, 0.0f, kHipHeight);
    f.part = Part::LeftArm;
    f.prism(Vec3(-0.34f, 0.0f, 0.0f), 0.075f, 0.78f, kShoulderHeight);
    f.part = Part::RightArm;
    f.prism(Vec3(0.34f, 0.0f, 0.0f), 0.075f, 0.78f, kShoulderHeight);
    return f.mesh;
}

Mesh disc() {
    Builder d;
    constexpr int kSides = 24;
    for (int i = 0; i < kSides; ++i) {
        const float a0 = 2.0f * kPi * float(i) / kSides, a1 = 2.0f * kPi * float(i + 1) / kSides;
        // The later angle comes before the earlier one so that the face points up; the rim has
        // radius 1.
        d.tri(Vec3(0, 0.03f, 0), Vec3(std::cos(a1), 0.03f, std::sin(a1)),
              Vec3(std::cos(a0), 0.03f, std::sin(a0)));
    }
    return d.mesh;
}

Mesh crown() {
    Builder c;
    constexpr int kPoints = 5;
    const float r = 0.35f;
    for (int i = 0; i < kPoints; ++i) {
        // The last a1 is a full turn rather than 0, which keeps the midpoint right: (288 + 360) /
        // 2 = 324 degrees, where wrapping would give 144, across the crown.
        const float a0 = 2.0f * kPi * float(i) / kPoints, a1 = 2.0f * kPi * float(i + 1) / kPoints;
        const float am = (a0 + a1) * 0.5f;
        const Vec3 b0(r * std::cos(a0), 0, r * std::sin(a0)), b1(r * std::cos(a1), 0, r * std::sin(a1));
        const Vec3 t0(b0.x, 0.2f, b0.z), t1(b1.x, 0.2f, b1.z);
        // The band's flat side is only 0.35 * cos 36° = 0.28 from the axis at its middle, while
        // the tip is at 0.37, so the points flare outward.
        const Vec3 tip(r * 1.05f * std::cos(am), 0.45f, r * 1.05f * std::sin(am));
        c.quad(b1, b0, t0, t1); // band, outside
        c.quad(b0, b1, t1, t0); // band, inside
        c.tri(t1, t0, tip);
        c.tri(t0, t1, tip);
    }
    return c.mesh;
}

// Bodies stand on y = 0 over a footprint at most 1 by 1, apart from slightly overhanging roofs. A
// kind without its own case becomes the tower.
Mesh house(MeshKind kind) {
    Builder h;
    const float w = 0.5f;
    switch (kind) {
    case MeshKind::OneStorey:
        h.box(Vec3(-w, 0, -w), Vec3(w, 1, w));
        h.pyramid(Vec3(-w - 0.05f, 1, -w - 0.05f), Vec3(w + 0.05f, 1, w + 0.05f), 1.6f);
        break;
    case MeshKind::TwoStorey:
        h.box(Vec3(-w, 0, -w), Vec3(w, 1, w));
        h.box(Vec3(-w * 0.9f, 1, -w * 0.9f), Vec3(w * 0.9f, 2, w * 0.9f));
        h.gable(Vec3(-w, 2, -w), Vec3(w, 2, w), 2.6f);
        break;
    case MeshKind::ThreeStorey:
        h.box(Vec3(-w, 0, -w), Vec3(w, 1, w));
        h.box(Vec3(-w * 0.9f, 1, -w * 0.9f), Vec3(w * 0.9f, 2, w * 0.9f));
        h.box(Vec3(-w * 0.8f, 2, -w * 0.8f), Vec3(w * 0.8f, 3, w * 0.8f));
        h.pyramid(Vec3(-w * 0.85f, 3, -w * 0.85f), Vec3(w * 0.85f, 3, w * 0.85f), 3.5f);
        break;
    case MeshKind::NormalHouse:
        h.box(Vec3(-w, 0, -w * 0.7f), Vec3(w, 1, w * 0.7f));
        h.gable(Vec3(-w - 0.05f, 1, -w * 0.75f), Vec3(w + 0.05f, 1, w * 0.75f), 1.7f);
        // Starts inside the roof, whose surface is still at about 1.51 where z is 0.1, so no gap
        // shows below; the top clears the 1.7 ridge by 0.2.
        h.box(Vec3(w * 0.4f, 1.2f, -0.1f), Vec3(w * 0.6f, 1.9f, 0.1f)); // chimney
        break;
    case MeshKind::BoxHouse:
        h.box(Vec3(-w, 0, -w), Vec3(w, 1.2f, w));
        h.box(Vec3(-w * 0.3f, 1.2f, -w * 0.3f), Vec3(w * 0.3f, 1.5f, w * 0.3f));
        break;
    default: // MultiStorey: a slim tower
        h.box(Vec3(-w, 0, -w), Vec3(w, 2, w));
        h.box(Vec3(-w * 0.8f, 2, -w * 0.8f), Vec3(w * 0.8f, 3.5f, w * 0.8f));
        h.box(Vec3(-w * 0.6f, 3.5f, -w * 0.6f), Vec3(w * 0.6f, 4.6f, w * 0.6f));
        break;
    }
    return h.mesh;
}

// Each corner's normal the mean of its faces': a model a few pixels tall then has 8 corners to
// transform rather than 20, and looks the same.
Mesh smoothed(Mesh mesh) {
    // Cross products are summed unnormalised, so larger triangles weigh more. Corners match by
    // exact position, which holds because the box reuses the same corner values in its faces. Each
    // vertex scans the whole mesh, a quadratic cost that suits only small models.
    for (Vertex& v : mesh) {
        Vec3 sum(0.0f);
        for (std::size_t t = 0; t + 2 < mesh.size(); t += 3)
            for (std::size_t i = t; i < t + 3; ++i)
                if (mesh[i].position == v.position)
                    sum += glm::cross(mesh[t + 1].position - mesh[t].position,
                                      mesh[t + 2].position - mesh[t].position);
        v.normal = glm::normalize(sum);
    }
    return mesh;
}

} // namespace

Mesh buildMesh(MeshKind kind) {
    Builder b;
    switch (kind) {
    case MeshKind::Figure:
        return figure();
    case MeshKind::FigureFar: // one tapered block, for figures far from the camera; its sole is
                              // never seen
        b.box(Vec3(-0.28f, 0.0f, -0.17f), Vec3(0.28f, 1.8f, 0.17f), 0.45f, false);
        return smoothed(b.mesh);
    // Centred on the origin, so it reaches half a unit below y = 0, unlike the figures and houses,
    // which stand on it.
    case MeshKind::Block:
        b.box(Vec3(-0.5f), Vec3(0.5f));
        return b.mesh;
    case MeshKind::Ground:
        b.quad(Vec3(-0.5f, 0, -0.5f), Vec3(-0.5f, 0, 0.5f), Vec3(0.5f, 0, 0.5f), Vec3(0.5f, 0, -0.5f));
        return b.mesh;
    case MeshKind::Shadow: // a hair above the ground, under the feet
        b.quad(Vec3(-1, 0.02f, -1), Vec3(-1, 0.02f, 1), Vec3(1, 0.02f, 1), Vec3(1, 0.02f, -1));
        return b.mesh;
    case MeshKind::Disc:
        return disc();
    case MeshKind::Crown:
        return crown();
    default:
        return house(kind);
    }
}

} // namespace throng::render
