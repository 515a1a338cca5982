/*
 * Small requests reuse a freed block of their size class, or else cut the next bytes of the
 * current slab; larger ones go to the heap.
 */
#include "platform/core/slab_pool.h"

#include <algorithm>
#include <new>

namespace throng {

SlabPool::~SlabPool() = default;

void* SlabPool::allocate(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes > kLargest) return ::operator new(bytes);
    const std::size_t c = classOf(bytes);
    if (FreeBlock* block = free_[c]) {
        free_[c] = block->next;
        return block;
    }
    // For 20 bytes the class is (20 + 7) / 8 - 1 = 2, giving a 24-byte block.
    const std::size_t size = (c + 1) * kAlign;
    // Both pointers start null, so the first request also makes a slab.
    if (static_cast<std::size_t>(end_ - next_) < size) {
        // The old slab's tail (smaller than this block) stays unused.
        slabs_.push_back(std::make_unique_for_overwrite<std::byte[]>(nextSlab_));
        slabBytes_ += nextSlab_;
        next_ = reinterpret_cast<char*>(slabs_.back().get());
        end_ = next_ + nextSlab_;
        nextSlab_ = std::min(nextSlab_ * 2, kLargestSlabBytes);
    }
    void* block = next_;
    next_ += size;
    return block;
}

void SlabPool::release(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (bytes == 0) bytes = 1;
    if (bytes > kLargest) {
        ::operator delete(block);
        return;
    }
    const std::size_t c = classOf(bytes);
    // The link is written inside the freed block itself.
    free_[c] = ::new (block) FreeBlock{free_[c]};
}

} // namespace throng
