#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/core/child_list.h"
#include "platform/core/math.h"

namespace throng {

class GameObject;

// Position and rotation of an object, local to its parent, with world-space accessors.
// +z is an object's forward axis and +y is up.
// A transform lives only inside its object, which it finds at a fixed distance: no pointer back.
class Transform {
public:
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    // Defined with GameObject (game_object.h).
    inline GameObject& gameObject() const;

    // A root's world values are its local ones: no call for the common case of crowd members.
    Vec3 position() const { return parent_ ? parentedPosition() : localPosition_; }
    Quat rotation() const { return parent_ ? parentedRotation() : localRotation_; }
    // Roots, again, without a call.
    void setPosition(const Vec3& world) {
        if (parent_)
            setParentedPosition(world);
        else
            write(localPosition_, world);
    }
    void setRotation(const Quat& world) {
        if (parent_)
            setParentedRotation(world);
        else
            write(localRotation_, world);
    }

    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    void setLocalPosition(const Vec3& p) { write(localPosition_, p); }
    void setLocalRotation(const Quat& q) { write(localRotation_, q); }

    // Goes up whenever this transform's own values change (local position, local rotation or
    // parent), so what was worked out from them still holds while it reads the same. A write of
    // the same bits is no change. A child also moves with its parent, which its count does not
    // show: a root's count tells its whole placement.
    std::uint32_t changes() const { return changes_; }

    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }

    Transform* parent() const { return parent_; }
    const ChildList& children() const { return children_; }
    // Re-parents, keeping the world position and rotation when keepWorld is set.
    void setParent(Transform* parent, bool keepWorld = true);
    // Finds a direct child by object name.
    Transform* find(std::string_view childName) const;

private:
    friend class Scene;
    friend class GameObject;
    Transform() = default;
    Vec3 parentedPosition() const;
    Quat parentedRotation() const;
    void setParentedPosition(const Vec3& world);
    void setParentedRotation(const Quat& world);
    template <class V>
    void write(V& field, const V& value) {
        if (std::memcmp(&field, &value, sizeof(V)) == 0) return;
        field = value;
        ++changes_;
    }
    Vec3 localPosition_{0.0f};
    Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t changes_ = 0; // beside the position, in what would be padding
    Transform* parent_ = nullptr;
    [[no_unique_address]] ChildList children_; // in the scene's pool; its tail free for the object
};

} // namespace throng
