#pragma once
// The bucket that keeps segments in memory, bounded by a share of the device's available memory and
// evicting the least recently written blocks to stay under its capacity.

#include <map>
#include <string>

#include "engine/front/storage/Bucket.h"
#include "engine/front/storage/MemoryBlock.h"

namespace core::storage {

class MemoryBucket : public Bucket {
  public:
    MemoryBucket();
    ~MemoryBucket() override;

    int countBlocksBelow(const std::string& pattern, int limit) override;
    int64_t removeNumbered(const std::string& prefix) override;
    bool open() override;
    bool close() override;
    bool exists(const std::string& key) override;
    bool isMarked(const std::string& key) override;
    using Bucket::read;
    int64_t read(const std::string& key, int64_t offset, char* buffer, int64_t length) override;
    // Copies straight from the block, without first filling `out` with zeros.
    int64_t readRange(const std::string& key, int64_t offset, int64_t length, std::string& out) override;
    bool write(const std::string& key, int64_t offset, const char* data, int64_t length) override;
    bool reserve(const std::string& key, int64_t size) override;
    bool mark(const std::string& key, bool flag) override;
    bool remove(const std::string& key) override;

    // Set by open() when a fifth of the available memory fell below the least capacity.
    bool lowMemory() const { return lowMemory_; }
    size_t blockCount() const { return blocks_.size(); }

  private:
    // Drops the least recently written block other than `currentKey`; returns how many were dropped.
    int evictOne(const std::string& currentKey);

    std::map<std::string, MemoryBlock> blocks_;
    bool lowMemory_ = false;
};

}  // namespace core::storage
