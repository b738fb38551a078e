#pragma once
// How far ahead of a start a channel may take segments: those of known size while their sizes stay
// within two thirds of the bucket and their count within its block limit; of unknown size, while no
// more than ten segments have been looked at.

#include <cstdint>
#include <memory>

namespace core::storage {
class Bucket;
}  // namespace core::storage

namespace core::tarnel {
class MetaSegment;
}  // namespace core::tarnel

namespace logic::base {

class SegmentBudget {
  public:
    explicit SegmentBudget(const std::shared_ptr<core::storage::Bucket>& bucket);

    // Counts the segment in and says whether it still fits.
    bool take(const core::tarnel::MetaSegment& segment);
    int64_t examined() const { return examined_; }
    int64_t bytes() const { return bytes_; }
    int64_t bytesLimit() const { return bytesLimit_; }

  private:
    int64_t bytesLimit_;
    int64_t blockLimit_;
    int64_t examined_ = 0;
    int64_t bytes_ = 0;
};

}  // namespace logic::base
