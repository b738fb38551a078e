#pragma once
// One segment held by the memory bucket: its bytes and the times that eviction and marking go by.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

namespace core::storage {

// Gives a block of segment size pages of its own rather than heap memory. The bucket keeps its
// blocks for a long time and drops them oldest first while the reads and replies around them come
// and go: held in the heap, every block outlived the short-lived buffers beside it and left holes
// there that grew the process the longer a vod played.
template <class T>
struct BlockAllocator {
    using value_type = T;
    // Below this a block stays in the heap: a page of its own would waste more than it saves.
    static constexpr size_t kMappedFrom = 65536;

    BlockAllocator() = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U>&) noexcept {}

    T* allocate(size_t count) {
        const size_t bytes = count * sizeof(T);
        if (bytes < kMappedFrom)
            return static_cast<T*>(::operator new(bytes));
        void* pages =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*>(pages);
    }
    void deallocate(T* block, size_t count) noexcept {
        const size_t bytes = count * sizeof(T);
        if (bytes < kMappedFrom)
            ::operator delete(block);
        else
            ::munmap(block, bytes);
    }
    template <class U>
    bool operator==(const BlockAllocator<U>&) const noexcept {
        return true;
    }
};

using BlockBytes = std::basic_string<char, std::char_traits<char>, BlockAllocator<char>>;

struct MemoryBlock {
    bool marked = false;
    int64_t lastAccessTime = 0;
    int64_t lastWriteTime = 0;
    int64_t markTime = 0;
    // The block's bytes; its length is the block size.
    BlockBytes data;
};

}  // namespace core::storage
