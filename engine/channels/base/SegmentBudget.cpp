/*
 * Adds up segments one take() at a time against limits fixed when the object is built; without a
 * bucket both are out of reach.
 */
#include "engine/channels/base/SegmentBudget.h"

#include <climits>

#include "engine/front/storage/Bucket.h"
#include "engine/transport/playlist/MetaSegment.h"

namespace logic::base {

SegmentBudget::SegmentBudget(const std::shared_ptr<core::storage::Bucket>& bucket)
    : bytesLimit_(bucket ? bucket->dataCapacity() * 2 / 3 : INT64_MAX),
      blockLimit_(bucket ? bucket->maxReservedBlocks() : INT32_MAX) {}

bool SegmentBudget::take(const core::tarnel::MetaSegment& segment) {
    const int64_t examinedBefore = examined_;
    examined_ += 1;
    if (segment.size <= 0)
        return examined_ <= 10;
    bytes_ += segment.size;
    // With a block limit of 10 the fifth segment still fits (4 + 6) and the sixth does not.
    return bytes_ <= bytesLimit_ && examinedBefore + 6 <= blockLimit_;
}

}  // namespace logic::base
