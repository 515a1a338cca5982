#pragma once
#include <bit>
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
        if (size_ > 1) delete[] many_;
    }
    NamedObjects(const NamedObjects&) = delete;
    NamedObjects& operator=(const NamedObjects&) = delete;

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    GameObject* front() const { return *begin(); }
    GameObject* const* begin() const { return size_ > 1 ? many_ : &one_; }
    GameObject* const* end() const { return begin() + size_; }

    void insert(std::size_t at, GameObject* object) {
        if (size_ == 0) {
            one_ = object;
            size_ = 1;
            return;
        }
        // The block holds at least the power of two at or above the count (one: in place), so
        // the count is all the entry keeps.
        GameObject** data = many_;
        if (size_ == 1 || std::has_single_bit(size_)) {
            data = new GameObject*[std::size_t{size_} * 2];
            std::memcpy(static_cast<void*>(data), begin(), size_ * sizeof(GameObject*));
            if (size_ > 1) delete[] many_;
        }
        std::memmove(static_cast<void*>(data + at + 1), data + at, (size_ - at) * sizeof(GameObject*));
        data[at] = object;
        many_ = data;
        ++size_;
    }
    void erase(std::size_t at) {
        if (size_ == 1) {
            one_ = nullptr;
            size_ = 0;
            return;
        }
        GameObject** data = many_;
        std::memmove(static_cast<void*>(data + at), data + at + 1, (size_ - at - 1) * sizeof(GameObject*));
        // The block may stay larger than the count tells: the next insert at a power of two
        // moves to a new block all the same.
        if (--size_ == 1) {
            one_ = data[0];
            delete[] data;
        }
    }

private:
    union {
        GameObject* one_ = nullptr; // a count of one (or none)
        GameObject** many_;
    };
    std::uint32_t size_ = 0;

public:
    // Drops the list (a name many objects share and nobody has looked up keeps none).
    void forget() {
        if (size_ > 1) delete[] many_;
        one_ = nullptr;
        size_ = 0;
    }

    std::uint32_t holders : 30 = 0; // objects that carry the name, listed or not (beside the count)
    // A shared name's list is made only once the name is looked up, and kept from then on: until
    // then the scene's thousands of crowd members, bodies and effects hold no list of their own.
    std::uint32_t unlisted : 1 = 0; // its holders are not listed (the list is empty)
    std::uint32_t asked : 1 = 0;    // it has been looked up: always listed
};

} // namespace throng
