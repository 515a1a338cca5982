#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/core/slab_pool.h"

namespace throng {

class Transform;

// A transform's children in the order they were attached, kept in the scene's pool (most
// objects have none or a few, and a heap vector's block would cost more than the pointers).
// The block's room follows from the count (none, then two, four, eight, ...), so the list keeps
// no capacity: twelve bytes, the rest of its sixteen free for what follows it. It reads like a
// vector; growing, shrinking and emptying it take the pool.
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
        if (size_ == capacityFor(size_)) moveTo(size_ == 0 ? 2 : size_ * 2, pool);
        data_[size_++] = child;
    }
    // Takes the child out, keeping the others' order; a list down to half its room moves to a
    // block of that size.
    void erase(const Transform* child, SlabPool& pool) {
        Transform** at = std::find(data_, data_ + size_, child);
        if (at == data_ + size_) return;
        std::memmove(static_cast<void*>(at), at + 1,
                     static_cast<std::size_t>(data_ + size_ - at - 1) * sizeof(Transform*));
        const std::uint32_t room = capacityFor(size_);
        --size_;
        if (capacityFor(size_) != room) moveTo(room, capacityFor(size_), pool);
    }
    void clear(SlabPool& pool) noexcept {
        pool.release(data_, capacityFor(size_) * sizeof(Transform*));
        data_ = nullptr;
        size_ = 0;
    }

private:
    static std::uint32_t capacityFor(std::uint32_t size) {
        return size == 0 ? 0 : std::max<std::uint32_t>(2, std::bit_ceil(size));
    }
    // Into a block of `capacity`, from one of the room the count tells (when full) or `from`.
    void moveTo(std::uint32_t capacity, SlabPool& pool) { moveTo(capacityFor(size_), capacity, pool); }
    void moveTo(std::uint32_t from, std::uint32_t capacity, SlabPool& pool) {
        Transform** data =
            capacity == 0 ? nullptr : static_cast<Transform**>(pool.allocate(capacity * sizeof(Transform*)));
        if (size_) std::memcpy(static_cast<void*>(data), data_, size_ * sizeof(Transform*));
        pool.release(data_, from * sizeof(Transform*));
        data_ = data;
    }

    Transform** data_ = nullptr;
    std::uint32_t size_ = 0;
};

} // namespace throng
