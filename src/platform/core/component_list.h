#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "platform/core/slab_pool.h"

namespace throng {

class Component;
class GameObject;

// Objects and components live in their scene's pool: these give the blocks back to it.
struct ComponentRelease {
    void operator()(Component* component) const noexcept;
};
struct ObjectRelease {
    void operator()(GameObject* object) const noexcept;
};
using OwnedComponent = std::unique_ptr<Component, ComponentRelease>;

// An object's components in the order they were added, kept in the scene's pool beside the
// components themselves (a plain vector's block would lie elsewhere in the heap). Most objects
// have one component, kept in the list itself; a list grows by half. Components are only ever
// added, so the count tells the block's size and the list keeps no capacity: twelve bytes, the
// rest of its sixteen free for its object's next field. It reads like a vector; growing and
// emptying it take the pool.
class ComponentList {
public:
    ComponentList() = default;
    ComponentList(const ComponentList&) = delete;
    ComponentList& operator=(const ComponentList&) = delete;
    ~ComponentList() = default; // emptied by its object with clear(pool)

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const OwnedComponent& operator[](std::size_t i) const { return data()[i]; }
    const OwnedComponent* begin() const { return data(); }
    const OwnedComponent* end() const { return data() + size_; }

    void push_back(OwnedComponent component, SlabPool& pool) {
        // data() tells the place by the count, which the new component is not in yet.
        OwnedComponent* at = (size_ == capacityFor(size_) ? grow(pool) : data()) + size_;
        ::new (at) OwnedComponent(std::move(component));
        ++size_;
    }
    // Destroys the components, first added first, then gives the list's block back.
    void clear(SlabPool& pool) noexcept {
        for (std::uint32_t i = 0; i < size_; ++i) data()[i].~OwnedComponent();
        if (size_ > 1) pool.release(heap_, capacityFor(size_) * sizeof(OwnedComponent));
        heap_ = nullptr;
        size_ = 0;
    }

private:
    // A unique_ptr with an empty deleter is one pointer: its bytes move as they are.
    static_assert(sizeof(OwnedComponent) == sizeof(Component*));
    // Past one component the list lives in a block of the pool.
    OwnedComponent* data() const {
        return size_ > 1 ? heap_ : std::launder(reinterpret_cast<OwnedComponent*>(&inPlace_));
    }
    // The room a list of `size` components has: 1, 2, 3, 5, 8, 12, ... (each half again).
    static std::uint32_t capacityFor(std::uint32_t size) {
        std::uint32_t capacity = 1;
        while (capacity < size) capacity += (capacity + 1) / 2;
        return capacity;
    }
    // Called with the list full (size_ components, size_ its capacity); returns the new block.
    OwnedComponent* grow(SlabPool& pool) {
        const std::uint32_t capacity = size_ + (size_ + 1) / 2;
        auto* data = static_cast<OwnedComponent*>(pool.allocate(capacity * sizeof(OwnedComponent)));
        if (size_)
            std::memcpy(static_cast<void*>(data), static_cast<const void*>(this->data()),
                        size_ * sizeof(OwnedComponent));
        if (size_ > 1) pool.release(heap_, size_ * sizeof(OwnedComponent));
        heap_ = data;
        return data;
    }

    union {
        OwnedComponent* heap_ = nullptr; // capacity past one
        mutable Component* inPlace_;     // the one component's bytes, at capacity one
    };
    std::uint32_t size_ = 0;
};

} // namespace throng
