#pragma once
// The engine's storage pool: creates the memory and disk buckets and the segment file cache from the
// engine configuration at start-up, hands out the default bucket, and closes them all at shutdown.

#include <memory>
#include <string>
#include <vector>

#include "engine/front/common/Singleton.h"

namespace json {
class Value;
}

namespace core::storage {

class Bucket;
class CacheBucket;
class DiskBucket;
class MemoryBucket;

class Pool : public core::common::Singleton<Pool> {
  public:
    Pool();
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Reads the "core.data.*" and "core.storage.*" keys of the flat configuration object.
    bool open(const json::Value& configuration);
    bool exit();

    // The disk bucket when it is open, else the memory bucket.
    std::shared_ptr<Bucket> getDefaultBucket() const;
    std::shared_ptr<Bucket> getMemoryBucket() const;
    // Absent unless the configuration enabled the cache and its folder could be made.
    std::shared_ptr<CacheBucket> getCacheBucket() const { return cacheBucket_; }

  private:
    std::vector<std::shared_ptr<Bucket>> buckets_;
    std::shared_ptr<MemoryBucket> memoryBucket_;
    std::shared_ptr<DiskBucket> diskBucket_;
    std::shared_ptr<CacheBucket> cacheBucket_;
};

}  // namespace core::storage
