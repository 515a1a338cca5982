/*
 * Allocates aligned blocks that hold a count of holds followed by alive flags, and frees a block
 * with its last hold.
 */
#include "platform/core/alive_flags.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace throng::alive_blocks {

namespace {
// Refs are copied on the step's workers too: the count is atomic.
std::atomic<std::uint32_t>& holdsOf(const bool* flag) {
    // Blocks are aligned to their size, so clearing the low 12 bits of a flag's address gives its
    // block's start: 0x7041 leads to 0x7000.
    const auto at = reinterpret_cast<std::uintptr_t>(flag) & ~(std::uintptr_t{kBytes} - 1);
    return *std::launder(reinterpret_cast<std::atomic<std::uint32_t>*>(at));
}
} // namespace

bool* make() {
    void* block = ::operator new (kBytes, std::align_val_t{kBytes});
    ::new (block) std::atomic<std::uint32_t>(1);
    bool* flags = reinterpret_cast<bool*>(static_cast<char*>(block) + kHeader);
    std::fill_n(flags, kFlags, false);
    return flags;
}

void hold(const bool* flag) noexcept {
    holdsOf(flag).fetch_add(1, std::memory_order_relaxed);
}

void release(const bool* flag) noexcept {
    std::atomic<std::uint32_t>& holds = holdsOf(flag);
    // fetch_sub returns the count before the subtraction, so 1 means this was the last hold.
    if (holds.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        void* block = &holds;
        ::operator delete (block, std::align_val_t{kBytes});
    }
}

} // namespace throng::alive_blocks
