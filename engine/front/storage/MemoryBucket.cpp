#include "engine/front/storage/MemoryBucket.h"

#include <algorithm>
#include <cstring>

#include "engine/front/common/DeviceInfo.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Time.h"

namespace core::storage {

namespace {
constexpr int64_t kMemoryCapacityLimit = 62914560;
}

MemoryBucket::MemoryBucket() : Bucket("memory") {}

MemoryBucket::~MemoryBucket() = default;

int MemoryBucket::countBlocksBelow(const std::string& pattern, int limit) {
    return countKeysBelow(blocks_, pattern, limit);
}

bool MemoryBucket::open() {
    blocks_.clear();
    lowMemory_ = false;
    dataSize_ = 0;
    core::common::MemoryInfo memory;
    core::common::getMemoryInfo(memory);
    int64_t share = static_cast<int64_t>(memory.availableBytes) / 5;
    dataCapacity_ = capacityCeiling_ = share;
    if (share < kMinimumCapacity) {
        lowMemory_ = true;
        dataCapacity_ = capacityCeiling_ = kMinimumCapacity;
    } else if (share > kMemoryCapacityLimit) {
        dataCapacity_ = kMemoryCapacityLimit;
    }
    core::common::Log::info(
        "core::storage::MemoryBucket(%d)::System physical memory total size(%lu Bytes), available %lu Bytes, "
        "using %ld Bytes",
        __LINE__, (unsigned long)memory.totalBytes, (unsigned long)memory.availableBytes,
        (long)dataCapacity_);
    core::common::Log::info("core::storage::MemoryBucket(%d)::Open successfully", __LINE__);
    opened_ = true;
    return true;
}

bool MemoryBucket::close() {
    core::common::Log::info("core::storage::MemoryBucket(%d)::Closing....", __LINE__);
    opened_ = false;
    blocks_.clear();
    dataSize_ = 0;
    core::common::Log::info("core::storage::MemoryBucket(%d)::Closed", __LINE__);
    return true;
}

bool MemoryBucket::exists(const std::string& key) {
    return blocks_.count(key) != 0;
}

bool MemoryBucket::isMarked(const std::string& key) {
    auto it = blocks_.find(key);
    return it != blocks_.end() && it->second.marked;
}

int64_t MemoryBucket::read(const std::string& key, int64_t offset, char* buffer, int64_t length) {
    auto it = blocks_.find(key);
    if (it == blocks_.end() || offset < 0 || length < 0) {
        return -1;
    }
    MemoryBlock& block = it->second;
    int64_t size = static_cast<int64_t>(block.data.size());
    int64_t available = size > offset ? size - offset : 0;
    block.lastAccessTime = core::common::getCurrentTime();
    if (buffer == nullptr) {
        return available;
    }
    int64_t count = std::min(available, length);
    if (count > 0) {
        std::memcpy(buffer, block.data.data() + offset, static_cast<size_t>(count));
    }
    return count;
}

int64_t MemoryBucket::readRange(const std::string& key, int64_t offset, int64_t length, std::string& out) {
    auto it = blocks_.find(key);
    if (it == blocks_.end() || offset < 0 || length < 0) {
        out.clear();
        return -1;
    }
    MemoryBlock& block = it->second;
    block.lastAccessTime = core::common::getCurrentTime();
    const int64_t size = static_cast<int64_t>(block.data.size());
    const int64_t count = size > offset ? std::min(size - offset, length) : 0;
    out.assign(block.data.data() + (count > 0 ? offset : 0), static_cast<size_t>(count));
    return count;
}

bool MemoryBucket::write(const std::string& key, int64_t offset, const char* data, int64_t length) {
    int64_t end = acceptedEnd(offset, length);
    if (end < 0 || (data == nullptr && length > 0)) {
        core::common::Log::error(
            "core::storage::MemoryBucket(%d)::Refuse to write block(%s) at %ld, %ld bytes, block limit(%ld "
            "bytes)",
            __LINE__, key.c_str(), (long)offset, (long)length, (long)maxBlockSize());
        return false;
    }
    while (dataCapacity_ < dataSize_ + length) {
        if (evictOne(key) == 0) {
            break;
        }
    }
    MemoryBlock& block = blocks_[key];
    block.lastAccessTime = block.lastWriteTime = core::common::getCurrentTime();
    int64_t size = static_cast<int64_t>(block.data.size());
    if (size < end) {
        block.data.resize(static_cast<size_t>(end), '\0');
        dataSize_ += end - size;
    }
    if (length > 0) {
        std::memcpy(block.data.data() + offset, data, static_cast<size_t>(length));
    }
    return true;
}

bool MemoryBucket::reserve(const std::string& key, int64_t size) {
    if (acceptedEnd(0, size) < 0) {
        core::common::Log::error(
            "core::storage::MemoryBucket(%d)::Refuse to reserve block(%s) of %ld bytes, block limit(%ld "
            "bytes)",
            __LINE__, key.c_str(), (long)size, (long)maxBlockSize());
        return false;
    }
    MemoryBlock& block = blocks_[key];
    block.lastAccessTime = block.lastWriteTime = core::common::getCurrentTime();
    int64_t current = static_cast<int64_t>(block.data.size());
    if (current < size) {
        block.data.resize(static_cast<size_t>(size), '\0');
        dataSize_ += size - current;
    }
    return true;
}

bool MemoryBucket::mark(const std::string& key, bool flag) {
    auto it = blocks_.find(key);
    if (it == blocks_.end()) {
        return false;
    }
    it->second.marked = flag;
    if (flag) {
        it->second.markTime = core::common::getCurrentTime();
    }
    return true;
}

bool MemoryBucket::remove(const std::string& key) {
    auto it = blocks_.find(key);
    if (it == blocks_.end()) {
        return false;
    }
    dataSize_ -= static_cast<int64_t>(it->second.data.size());
    blocks_.erase(it);
    return true;
}

int64_t MemoryBucket::removeNumbered(const std::string& prefix) {
    int64_t removed = 0;
    for (auto it = blocks_.lower_bound(prefix);
         it != blocks_.end() && it->first.compare(0, prefix.size(), prefix) == 0;) {
        const bool numbered = it->first.size() > prefix.size() &&
                              it->first.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
        if (!numbered) {
            ++it;
            continue;
        }
        dataSize_ -= static_cast<int64_t>(it->second.data.size());
        it = blocks_.erase(it);
        ++removed;
    }
    return removed;
}

int MemoryBucket::evictOne(const std::string& currentKey) {
    auto oldest = blocks_.end();
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
        if (it->first != currentKey &&
            (oldest == blocks_.end() || it->second.lastWriteTime < oldest->second.lastWriteTime)) {
            oldest = it;
        }
    }
    if (oldest == blocks_.end()) {
        return 0;
    }
    int64_t size = static_cast<int64_t>(oldest->second.data.size());
    core::common::Log::info(
        "core::storage::MemoryBucket(%d)::Clear expire block(%s), size(%d), last write(%s)", __LINE__,
        oldest->first.c_str(), (int)size,
        core::common::formatTimestamp(oldest->second.lastWriteTime, false).c_str());
    dataSize_ -= size;
    blocks_.erase(oldest);
    return 1;
}

}  // namespace core::storage
