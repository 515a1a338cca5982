#pragma once
// Objects' alive flags: each object has one, true until the object is destroyed, and a Ref
// checks it before handing out its pointer. Flags are cut from blocks of a page; a block goes
// once neither its scene nor any Ref holds it, so a Ref may outlive its object and its scene.
#include <cstddef>
#include <cstdint>

namespace throng {

namespace alive_blocks {
inline constexpr std::size_t kBytes = 4096; // a block's size and alignment
inline constexpr std::size_t kHeader = 64;  // its count of holds, on a line of its own
inline constexpr std::uint32_t kFlags = static_cast<std::uint32_t>(kBytes - kHeader);
// A new block's first flag, held once (by its maker).
bool* make();
void hold(const bool* flag) noexcept;
void release(const bool* flag) noexcept;
} // namespace alive_blocks

// One hold on an object's flag: two pointers' worth less than a shared pointer, for the
// thousands of Refs a crowd keeps.
class AliveToken {
public:
    AliveToken() = default;
    explicit AliveToken(const bool* flag) : flag_(flag) {
        if (flag_) alive_blocks::hold(flag_);
    }
    AliveToken(const AliveToken& o) : AliveToken(o.flag_) {}
    AliveToken(AliveToken&& o) noexcept : flag_(o.flag_) { o.flag_ = nullptr; }
    AliveToken& operator=(AliveToken o) noexcept {
        const bool* old = flag_;
        flag_ = o.flag_;
        o.flag_ = old;
        return *this;
    }
    ~AliveToken() {
        if (flag_) alive_blocks::release(flag_);
    }

    bool operator*() const { return *flag_; }
    const bool* get() const { return flag_; }

private:
    const bool* flag_ = nullptr;
};

} // namespace throng
