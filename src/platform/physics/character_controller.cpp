/*
 * Moves a circle through the scene in short sub-moves, pushing it out of solid boxes after each
 * one so that it slides along their faces. CharacterController::move hands its position and shape
 * to slideMove and stores the answer; slideMove reads the world's boxes, layer masks and bounds
 * and changes none of them. Height only selects which boxes count: y is never corrected, so
 * vertical displacement goes through in full.
 */
#include "platform/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene.h"
#include "platform/physics/physics_world_impl.h"

namespace throng {

namespace {
// Longest sub-move, as a share of the radius: short enough that the centre never crosses into
// a box, so every push-out goes back the way it came.
constexpr float kSubMoveShare = 0.5f;
constexpr int kMaxSubMoves = 256;
constexpr int kResolvePasses = 4;

// Pushes the circle (x, z, r) out of the rectangle; true when it had to.
bool pushOut(float& x, float& z, float r, const Vec3& min, const Vec3& max) {
    const float qx = std::clamp(x, min.x, max.x), qz = std::clamp(z, min.z, max.z);
    const float dx = x - qx, dz = z - qz;
    const float d2 = dx * dx + dz * dz;
    // Touching is not overlap, and a radius of 0 is never pushed, even inside a box.
    if (d2 >= r * r) return false;
    if (d2 > 1e-12f) {
        const float d = std::sqrt(d2);
        x = qx + dx / d * r;
        z = qz + dz / d * r;
        return true;
    }
    // The centre is inside: leave through the nearest face.
    const float left = x - min.x, right = max.x - x, back = z - min.z, front = max.z - z;
    const float least = std::min({left, right, back, front});
    if (least == left)
        x = min.x - r;
    else if (least == right)
        x = max.x + r;
    else if (least == back)
        z = min.z - r;
    else
        z = max.z + r;
    return true;
}

bool clampInto(float& v, float lo, float hi) {
    // Bounds too narrow for the circle give lo > hi, which std::clamp does not allow, so it goes
    // to the middle: 0 to 1 with radius 2 gives 0.5.
    const float c = lo <= hi ? std::clamp(v, lo, hi) : (lo + hi) * 0.5f;
    if (c == v) return false;
    v = c;
    return true;
}
} // namespace

void CharacterController::move(const Vec3& displacement) {
    PhysicsWorld& world = PhysicsWorld::of(scene());
    transform().setPosition(world.slideMove(transform().position(), displacement, radius, height, center,
                                            gameObject().layer(), collided_));
}

Vec3 PhysicsWorld::slideMove(const Vec3& from, const Vec3& displacement, float radius, float height,
                             const Vec3& center, int layer, bool& collided) const {
    collided = false;
    const float r = std::max(0.0f, radius);
    const float planar = std::hypot(displacement.x, displacement.z);
    int steps = 1;
    // Radius 0.5 and a planar move of 2 give 2 / 0.25 = 8 steps; a zero radius or non-finite
    // length stays at one.
    if (r > 0.0f && std::isfinite(planar))
        steps = std::clamp(static_cast<int>(std::ceil(planar / (r * kSubMoveShare))), 1, kMaxSubMoves);
    const Vec3 step = displacement / static_cast<float>(steps);

    Vec3 p = from;
    for (int s = 0; s < steps; ++s) {
        p += step;
        const float yMid = p.y + center.y;
        const float lo = yMid - height * 0.5f, hi = yMid + height * 0.5f;
        float x = p.x + center.x, z = p.z + center.z;
        // Leaving one box can enter another, so passes repeat until one pushes nothing, four at
        // most.
        for (int pass = 0; pass < kResolvePasses; ++pass) {
            bool pushed = false;
            for (const Collider* c : impl_->boxes) {
                if (c->isTrigger || !layersCollide(layer, c->gameObject().layer())) continue;
                const Vec3 at = c->gameObject().transform().position() + c->center;
                const Vec3 half = glm::abs(static_cast<const BoxCollider*>(c)->size) * 0.5f;
                const Vec3 bmin = at - half, bmax = at + half;
                // Ranges that only touch pass, so a box top level with the feet does not block.
                if (bmax.y <= lo || bmin.y >= hi) continue;
                pushed |= pushOut(x, z, r, bmin, bmax);
            }
            if (impl_->hasBounds) {
                // Bounds come after the boxes, so they win when the passes run out.
                pushed |= clampInto(x, impl_->boundsMin.x + r, impl_->boundsMax.x - r);
                pushed |= clampInto(z, impl_->boundsMin.z + r, impl_->boundsMax.z - r);
            }
            if (!pushed) break;
            collided = true;
        }
        p.x = x - center.x;
        p.z = z - center.z;
    }
    return p;
}

} // namespace throng
