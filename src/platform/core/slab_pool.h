#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace throng {

// Memory for a scene's objects and components: blocks are cut from slabs in the order they are
// asked for, so a member made in one go (its objects and their components) lies in one run of
// memory, with no allocator's header between its parts, and a frame's walk over members made
// one after another reads memory in order. A freed block goes back to a list of its size class
// and is handed out again first. Nothing is given back to the system before the pool goes.
// One thread only.
class SlabPool {
public:
    // Blocks up to this size come from the slabs; larger ones straight from the heap.
    static constexpr std::size_t kLargest = 1024;
    // Blocks come in steps of eight bytes: what the scene's objects and components need (none
    // asks for more alignment than a pointer), and a finer step wastes less of each.
    static constexpr std::size_t kAlign = 8;

    SlabPool() = default;
    ~SlabPool();
    SlabPool(const SlabPool&) = delete;
    SlabPool& operator=(const SlabPool&) = delete;

    void* allocate(std::size_t bytes);
    // bytes: what allocate was asked for, or that rounded up to kAlign (the same class).
    void release(void* block, std::size_t bytes) noexcept;

    // Bytes of slabs held (for tests and figures).
    std::size_t slabBytes() const { return slabBytes_; }

private:
    // Slabs start small and double up to the largest, so a scene of a few objects holds a page
    // and a crowd's slabs are few.
    static constexpr std::size_t kFirstSlabBytes = std::size_t{4} << 10;
    static constexpr std::size_t kLargestSlabBytes = std::size_t{64} << 10;
    static constexpr std::size_t kClasses = kLargest / kAlign;
    struct FreeBlock {
        FreeBlock* next;
    };
    static std::size_t classOf(std::size_t bytes) { return (bytes + kAlign - 1) / kAlign - 1; }

    FreeBlock* free_[kClasses] = {};
    char* next_ = nullptr; // the rest of the current slab
    char* end_ = nullptr;
    std::size_t nextSlab_ = kFirstSlabBytes;
    std::vector<std::unique_ptr<std::byte[]>> slabs_;
    std::size_t slabBytes_ = 0;
};

// Hands a container's nodes out of a pool (which must outlive the container): no allocator's
// header beside each, and the pool's free blocks come back first.
template <class T>
struct PoolAllocator {
    using value_type = T;
    SlabPool* pool;
    explicit PoolAllocator(SlabPool& p) noexcept : pool(&p) {}
    template <class U>
    PoolAllocator(const PoolAllocator<U>& other) noexcept : pool(other.pool) {}
    T* allocate(std::size_t n) { return static_cast<T*>(pool->allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { pool->release(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>& other) const noexcept {
        return pool == other.pool;
    }
};

} // namespace throng
