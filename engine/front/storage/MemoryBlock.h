#pragma once
// One segment held by the memory bucket: its bytes and the times that eviction and marking go by.

#include <cstdint>
#include <string>

namespace core::storage {

struct MemoryBlock {
    bool marked = false;
    int64_t lastAccessTime = 0;
    int64_t lastWriteTime = 0;
    int64_t markTime = 0;
    // The block's bytes; its length is the block size.
    std::string data;
};

}  // namespace core::storage
