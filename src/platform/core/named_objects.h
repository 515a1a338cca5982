#pragma once
#include <cstdint>
#include <cstring>
#include <memory>

namespace throng {

class GameObject;

// The objects of the scene's index under one name, in creation order. Most names are held by
// one object (a crowd's formation slots are numbered), so that one is kept in place; the objects
// of a shared name lie in a block of the heap.
class NamedObjects {
public:
    NamedObjects() = default;
    ~NamedObjects() {
        if (capacity_ > 1) delete[] many_;
    }
    NamedObjects(const NamedObjects&) = delete;
    NamedObjects& operator=(const NamedObjects&) = delete;

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    GameObject* front() const { return *begin(); }
    GameObject* const* begin() const { return capacity_ > 1 ? many_ : &one_; }
    GameObject* const* end() const { return begin() + size_; }

    void insert(std::size_t at, GameObject* object) {
        if (size_ == capacity_) grow();
        GameObject** data = capacity_ > 1 ? many_ : &one_;
        std::memmove(static_cast<void*>(data + at + 1), data + at, (size_ - at) * sizeof(GameObject*));
        data[at] = object;
        ++size_;
    }
    void erase(std::size_t at) {
        GameObject** data = capacity_ > 1 ? many_ : &one_;
        std::memmove(static_cast<void*>(data + at), data + at + 1, (size_ - at - 1) * sizeof(GameObject*));
        --size_;
    }

    std::uint32_t holders = 0; // objects that carry the name, listed or not

private:
    void grow() {
        const std::uint32_t capacity = capacity_ * 2;
        auto* data = new GameObject*[capacity];
        if (size_) std::memcpy(static_cast<void*>(data), begin(), size_ * sizeof(GameObject*));
        if (capacity_ > 1) delete[] many_;
        many_ = data;
        capacity_ = capacity;
    }

    union {
        GameObject* one_ = nullptr;
        GameObject** many_;
    };
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 1; // 1: the one object in place
};

} // namespace throng
