#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/core/slab_pool.h"

namespace throng {

class Transform;

// A transform's children in the order they were attached, kept in the scene's pool (most
// objects have none or a few, and a heap vector's block would cost more than the pointers).
// It reads like a vector; growing and emptying it take the pool.
class ChildList {
public:
    ChildList() = default;
    ChildList(const ChildList&) = delete;
    ChildList& operator=(const ChildList&) = delete;
    ~ChildList() = default; // emptied by its transform's object with clear(pool)

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Transform* operator[](std::size_t i) const { return data_[i]; }
    Transform* const* begin() const { return data_; }
    Transform* const* end() const { return data_ + size_; }

    void push_back(Transform* child, SlabPool& pool) {
        if (size_ == capacity_) grow(pool);
        data_[size_++] = child;
    }
    // Takes the child out, keeping the others' order; the block stays for the next child.
    void erase(const Transform* child) {
        Transform** at = std::find(data_, data_ + size_, child);
        if (at == data_ + size_) return;
        std::memmove(static_cast<void*>(at), at + 1,
                     static_cast<std::size_t>(data_ + size_ - at - 1) * sizeof(Transform*));
        --size_;
    }
    void clear(SlabPool& pool) noexcept {
        pool.release(data_, capacity_ * sizeof(Transform*));
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

private:
    void grow(SlabPool& pool) {
        const std::uint32_t capacity = capacity_ == 0 ? 2 : capacity_ * 2;
        auto* data = static_cast<Transform**>(pool.allocate(capacity * sizeof(Transform*)));
        if (size_) std::memcpy(static_cast<void*>(data), data_, size_ * sizeof(Transform*));
        pool.release(data_, capacity_ * sizeof(Transform*));
        data_ = data;
        capacity_ = capacity;
    }

    Transform** data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
};

} // namespace throng
