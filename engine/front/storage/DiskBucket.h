#pragma once
// The bucket that keeps segments as temporary ".block" files in one folder of the data directory, bounded
// by a share of the free disk space and by a number of blocks. Its folder is deleted when it closes.

#include <map>
#include <memory>
#include <string>

#include "engine/front/storage/Bucket.h"
#include "engine/front/storage/DiskBlock.h"

namespace core::storage {

class DiskBucket : public Bucket {
  public:
    static constexpr int kDiskMaxReservedBlocks = 120;

    // An empty `directory` leaves the bucket disabled: it opens without becoming opened.
    explicit DiskBucket(std::string directory);
    ~DiskBucket() override;

    int countBlocksBelow(const std::string& pattern, int limit) override;
    bool open() override;
    bool close() override;
    bool exists(const std::string& key) override;
    bool isMarked(const std::string& key) override;
    using Bucket::read;
    int64_t read(const std::string& key, int64_t offset, char* buffer, int64_t length) override;
    bool write(const std::string& key, int64_t offset, const char* data, int64_t length) override;
    bool reserve(const std::string& key, int64_t size) override;
    bool mark(const std::string& key, bool flag) override;
    bool remove(const std::string& key) override;

    const std::string& directory() const { return directory_; }
    size_t blockCount() const { return blocks_.size(); }
    // The file of `key`'s block, relative to the bucket's folder. Distinct keys always get distinct files:
    // characters that cannot stand in a file name, and "-" itself, are written as "-" and two hex digits.
    static std::string blockFileName(const std::string& key);

  private:
    using BlockMap = std::map<std::string, std::shared_ptr<DiskBlock>>;

    int evictOne(const std::string& currentKey);
    // Gives the entry of `key` an open block, making room among the reserved blocks first.
    bool openBlock(BlockMap::iterator entry);
    void clearOverflowBlocks(const std::string& currentKey);
    // The entry of `key` with an open block; on failure the entry is dropped again and end() returned.
    BlockMap::iterator acquireBlock(const std::string& key, bool retryAfterEviction);

    std::string directory_;
    BlockMap blocks_;
};

}  // namespace core::storage
