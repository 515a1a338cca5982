/*
 * World placement is worked out on demand by climbing the parent chain, so moving a parent moves
 * its descendants without touching them. The setters run the same sums backwards and store local
 * values through write, which counts real changes. Re-parenting edits the child lists in the
 * scene's pool, then tells the scene.
 */
#include "platform/core/transform.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/core/misuse.h"
#include "platform/core/scene.h"

namespace throng {

Vec3 Transform::parentedPosition() const {
    return parent_->position() + parent_->rotation() * localPosition_;
}

Quat Transform::parentedRotation() const {
    return parent_->rotation() * localRotation_;
}

void Transform::setParentedPosition(const Vec3& world) {
    // With an unrotated parent at (10, 0, 0), world (12, 0, 0) is stored as (2, 0, 0).
    write(localPosition_, Vec3(glm::inverse(parent_->rotation()) * (world - parent_->position())));
}

void Transform::setParentedRotation(const Quat& world) {
    write(localRotation_, Quat(glm::inverse(parent_->rotation()) * world));
}

void Transform::setParent(Transform* parent, bool keepWorld) {
    if (parent == parent_) return;
    for (const Transform* p = parent; p; p = p->parent_)
        if (p == this) {
            // Refusing a cycle keeps the hierarchy a tree.
            reportMisuse("setParent refused: " + gameObject().name() + " cannot go under " +
                         parent->gameObject().name() + ", which is itself or one of its children");
            return;
        }
    // Read before parent_ changes, since both go through it.
    const Vec3 pos = position();
    const Quat rot = rotation();
    if (parent_) parent_->children_.erase(this, gameObject().scene().pool_);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this, gameObject().scene().pool_);
    // The pointer bypasses write, so the change is counted here even when keepWorld is false.
    ++changes_;
    if (keepWorld) {
        setPosition(pos);
        setRotation(rot);
    }
    gameObject().scene().onHierarchyActiveChanged(gameObject());
}

Transform* Transform::find(std::string_view childName) const {
    for (Transform* c : children_)
        if (c->gameObject().name() == childName) return c;
    return nullptr;
}

} // namespace throng
