#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/system.h"

namespace throng {

class Scene;
class Collider;
class Rigidbody;

// The scene's physics: rigid bodies, trigger contacts and the solid boxes that character
// controllers slide along.
//
// Each physics step: 1. integrate rigid bodies; 2. find the overlapping collider pairs with a
// uniform grid over x-z; 3. deliver enter/stay/exit, pair by pair, in creation order of the
// objects (for a pair, the older object's components hear it first). A pair counts when both
// colliders are in play, on different objects, at least one is a trigger and their layers
// collide; an object marked for destruction makes no contacts. Events go to the enabled
// components of an object in play, each handed the other side's collider.
//
// A collider that leaves play (disabled, object deactivated or destroyed) ends its pairs at once:
// the other side gets an exit, and so does its own side when its object is still in play (only
// the collider was switched off). An exit only goes to a side that heard the enter. During
// delivery such exits join the step's queue, and events of pairs that ended before their turn are
// dropped, so callbacks may retag, (de)activate, add or remove colliders freely.
class PhysicsWorld : public SceneSystem {
public:
    PhysicsWorld();
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Creates and registers it on first use.
    static PhysicsWorld& of(Scene& scene);
    int order() const override { return 100; } // after navigation (order 50)

    // Back to a fresh world's rules: every layer pair collides, no map bounds, the default
    // grid. Colliders and bodies of objects that outlive the load stay registered.
    void levelLoading() override;

    // Layers 0..31; symmetric; by default every pair of layers collides. Other layer numbers
    // always collide. A level load resets the matrix.
    void setLayerCollision(int layerA, int layerB, bool collide);
    bool layersCollide(int a, int b) const;

    // The x/z box character controllers stay inside (y ignored). Unbounded until set.
    void setMapBounds(const Vec3& min, const Vec3& max);
    bool hasMapBounds() const;
    Vec3 mapMin() const;
    Vec3 mapMax() const;

    void physicsStep(float dt) override;

    // Broadphase cell edge (default 1.0: twice a crowd member's radius of 0.5).
    void setGridCellSize(float size);
    float gridCellSize() const;

    // Registration, done by the components themselves.
    void addCollider(Collider& collider);
    void removeCollider(Collider& collider);
    void addBody(Rigidbody& body);
    void removeBody(Rigidbody& body);
    // A collider or body being freed: drops it without delivering anything (scene teardown).
    void forget(Collider& collider);
    void forget(Rigidbody& body);

    // Where a controller ends up when it moves from `from` by `displacement`: seen from above a
    // circle of `radius`, it slides along the solid boxes of colliding layers whose height range
    // meets its capsule (`height`, centred on position + center), and stays inside the map bounds.
    // `collided` tells whether anything shortened the move.
    Vec3 slideMove(const Vec3& from, const Vec3& displacement, float radius, float height, const Vec3& center,
                   int layer, bool& collided) const;

    std::size_t colliderCount() const;
    std::size_t bodyCount() const;
    // The pairs in contact after the last step, as (lower, higher) in creation order.
    std::vector<std::pair<Collider*, Collider*>> contacts() const;
    std::size_t contactCount() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace throng
