#pragma once
// Non-owning references that read as empty once the referenced object is destroyed.
#include <cstddef>

#include "platform/core/alive_flags.h"
#include "platform/core/misuse.h"

namespace throng {

class GameObject;
class Component;
class Transform;

// Each object has one flag that goes false when the object is destroyed (alive_flags.h);
// a Ref holds the flag and checks it before handing out the pointer.
AliveToken aliveToken(const GameObject* object);
AliveToken aliveToken(const Component* component);
AliveToken aliveToken(const Transform* transform);

// Asks the memory for every line of *p; p may be stale, as a prefetch reads nothing. Forced
// inline: the compiler takes a function that only prefetches for one that does nothing and
// drops its calls before it would inline them.
template <class T>
[[gnu::always_inline]] inline void prefetchLines(const T* p) {
    const char* bytes = reinterpret_cast<const char*>(p);
    for (std::size_t at = 0; at < sizeof(T); at += 64) __builtin_prefetch(bytes + at);
}

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) alive_ = aliveToken(p);
    }
    Ref(T& p) : Ref(&p) {}

    // get() and the bool test are the questions; following an empty Ref is a misuse.
    T* get() const { return (ptr_ && *alive_) ? ptr_ : nullptr; }
    T* operator->() const { return followed(); }
    T& operator*() const { return *followed(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

    // Asks the memory for what get() and a use of the object will read (the flag and the
    // object's lines), a few members ahead in a loop over many. Never follows anything.
    [[gnu::always_inline]] void prefetch() const {
        if (!ptr_) return;
        __builtin_prefetch(alive_.get());
        prefetchLines(ptr_);
    }

    // Assigns only when the target changes, so per-frame writes of the same value stay cheap.
    void set(T* p) {
        if (p != ptr_ || (p && !*alive_)) *this = Ref(p);
    }

private:
    T* followed() const {
        T* p = get();
        if (!p) [[unlikely]]
            reportMisuse(ptr_ ? "a Ref was followed after its object was destroyed"
                              : "an empty Ref was followed");
        return p;
    }
    T* ptr_ = nullptr;
    AliveToken alive_;
};

} // namespace throng
