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
// have one component, kept in the list itself; a list grows by half. It reads like a vector;
// growing and emptying it take the pool.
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
        if (size_ == capacity_) grow(pool);
        ::new (data() + size_) OwnedComponent(std::move(component));
        ++size_;
    }
    // Destroys the components, first added first, then gives the list's block back.
    void clear(SlabPool& pool) noexcept {
        for (std::uint32_t i = 0; i < size_; ++i) data()[i].~OwnedComponent();
        if (capacity_ > 1) pool.release(heap_, capacity_ * sizeof(OwnedComponent));
        heap_ = nullptr;
        size_ = 0;
        capacity_ = 1;
    }

private:
    // A unique_ptr with an empty deleter is one pointer: its bytes move as they are.
    static_assert(sizeof(OwnedComponent) == sizeof(Component*));
    OwnedComponent* data() const {
        return capacity_ > 1 ? heap_ : std::launder(reinterpret_cast<OwnedComponent*>(&inPlace_));
    }
    void grow(SlabPool& pool) {
        const std::uint32_t capacity = capacity_ + (capacity_ + 1) / 2;
        auto* data = static_cast<OwnedComponent*>(pool.allocate(capacity * sizeof(OwnedComponent)));
        if (size_)
            std::memcpy(static_cast<void*>(data), static_cast<const void*>(this->data()),
                        size_ * sizeof(OwnedComponent));
        if (capacity_ > 1) pool.release(heap_, capacity_ * sizeof(OwnedComponent));
        heap_ = data;
        capacity_ = capacity;
    }

    union {
        OwnedComponent* heap_ = nullptr; // capacity past one
        mutable Component* inPlace_;     // the one component's bytes, at capacity one
    };
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 1;
};

} // namespace throng
