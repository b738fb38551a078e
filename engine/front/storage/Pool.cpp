#include "engine/front/storage/Pool.h"

#include <climits>
#include <cstdint>

#include "engine/front/common/DeviceInfo.h"
#include "engine/front/common/File.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Text.h"
#include "engine/front/json/Value.h"
#include "engine/front/storage/CacheBucket.h"
#include "engine/front/storage/DiskBucket.h"
#include "engine/front/storage/MemoryBucket.h"

namespace core::storage {

namespace {
constexpr int64_t kSecondsPerDay = 86400;

// Configured sizes are in MiB; figures past what 64 bits hold in bytes are taken as the largest.
int64_t mebibytes(int64_t value) {
    constexpr int64_t kLimit = INT64_MAX >> 20;
    if (value > kLimit) {
        return INT64_MAX;
    }
    if (value < -kLimit) {
        return INT64_MIN;
    }
    return value * 1048576;
}

int daysInSeconds(int days) {
    int64_t seconds = static_cast<int64_t>(days) * kSecondsPerDay;
    return seconds > INT_MAX ? INT_MAX : static_cast<int>(seconds < INT_MIN ? INT_MIN : seconds);
}
}  // namespace

Pool::Pool() = default;

Pool::~Pool() = default;

bool Pool::open(const json::Value& configuration) {
    // Buckets of an earlier open go first: the disk bucket deletes its folder as it closes.
    buckets_.clear();
    memoryBucket_.reset();
    diskBucket_.reset();
    cacheBucket_.reset();

    std::string dataDirectory = configuration["core.data.directory"].asString();
    std::string bucketDirectory;
    if (!dataDirectory.empty()) {
        core::common::MemoryInfo memory;
        core::common::getMemoryInfo(memory);
        core::common::DiskSpace disk;
        core::common::getDiskSpace(dataDirectory, disk);
        int64_t memoryShare = memory.availableBytes / 5;
        int64_t diskShare = disk.availableBytes / 5;
        core::common::Log::info(
            "core::storage::Pool(%d)::Device local memory capacity(%ld bytes), disk capacity(%ld bytes)",
            __LINE__, (long)memoryShare, (long)diskShare);
        if (diskShare > Bucket::kMinimumCapacity) {
            bucketDirectory = dataDirectory + "/vrn-buckets";
            core::common::Log::info("core::storage::Pool(%d)::Enable disk bucket as default", __LINE__);
            // Blocks never outlive the engine run that wrote them.
            core::common::File::removeDirectory(bucketDirectory, true);
        }
    }

    memoryBucket_ = std::make_shared<MemoryBucket>();
    diskBucket_ = std::make_shared<DiskBucket>(bucketDirectory);
    buckets_.push_back(memoryBucket_);
    buckets_.push_back(diskBucket_);
    for (const auto& bucket : buckets_) {
        if (!bucket->open()) {
            core::common::Log::error("core::storage::Pool(%d)::Open bucket(%s) failed", __LINE__,
                                     bucket->name().c_str());
            return false;
        }
    }

    if (configuration.isMember("core.storage.maxMemoryDataSize")) {
        int64_t capacity = mebibytes(configuration["core.storage.maxMemoryDataSize"].asInt64());
        int64_t previous = memoryBucket_->setCapacity(capacity);
        core::common::Log::info(
            "core::storage::Pool(%d)::Set memory storage bucket data capacity(%ld to %ld bytes)...", __LINE__,
            (long)previous, (long)capacity);
    }

    if (configuration["core.data.cacheEnabled"].asBool()) {
        std::string cacheDirectory = configuration["core.data.cacheDirectory"].asString();
        core::common::trim(cacheDirectory);
        if (cacheDirectory.empty()) {
            cacheDirectory = dataDirectory + "/vrn-dcaches";
        }
        auto cache = std::make_shared<CacheBucket>(cacheDirectory);
        if (cache->open(mebibytes(configuration["core.data.cacheDataCapacity"].asInt64()),
                        configuration["core.data.cacheMaxItemCount"].asInt(),
                        daysInSeconds(configuration["core.data.cacheMaxReserveTime"].asInt()))) {
            cacheBucket_ = std::move(cache);
        } else {
            core::common::Log::info("core::storage::Pool(%d)::Open cache bucket failed, directory(%s)",
                                    __LINE__, cacheDirectory.c_str());
        }
    }

    core::common::Log::info("core::storage::Pool(%d)::Initialize successfully", __LINE__);
    return true;
}

bool Pool::exit() {
    core::common::Log::info("core::storage::Pool(%d)::Exiting....", __LINE__);
    for (const auto& bucket : buckets_) {
        bucket->close();
    }
    if (cacheBucket_) {
        cacheBucket_->close();
    }
    core::common::Log::info("core::storage::Pool(%d)::Exited", __LINE__);
    return true;
}

std::shared_ptr<Bucket> Pool::getDefaultBucket() const {
    if (diskBucket_ && diskBucket_->isOpened()) {
        return diskBucket_;
    }
    return memoryBucket_;
}

std::shared_ptr<Bucket> Pool::getMemoryBucket() const {
    return memoryBucket_;
}

}  // namespace core::storage
