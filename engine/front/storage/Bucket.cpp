#include "engine/front/storage/Bucket.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/front/common/Text.h"

namespace core::storage {

Bucket::Bucket(std::string name) : name_(std::move(name)) {}

Bucket::~Bucket() = default;

int Bucket::countBlocksBelow(const std::string&, int) {
    return 0;
}

int64_t Bucket::removeNumbered(const std::string&) {
    return -1;
}

int64_t Bucket::read(const std::string& key, int64_t offset, std::string& out) {
    return readRange(key, offset, std::numeric_limits<int64_t>::max(), out);
}

int64_t Bucket::readRange(const std::string& key, int64_t offset, int64_t length, std::string& out) {
    int64_t available = length < 0 ? -1 : read(key, offset, nullptr, 0);
    if (available < 0) {
        out.clear();
        return -1;
    }
    out.resize(static_cast<size_t>(std::min(available, length)));
    int64_t count = read(key, offset, out.data(), static_cast<int64_t>(out.size()));
    // A short read must not hand the caller trailing bytes that were never read.
    out.resize(count > 0 ? static_cast<size_t>(count) : 0);
    return count;
}

int64_t Bucket::setCapacity(int64_t capacity) {
    int64_t previous = dataCapacity_;
    if (capacity > capacityCeiling_) {
        dataCapacity_ = capacityCeiling_;
    } else if (capacity <= kMinimumCapacity) {
        dataCapacity_ = kMinimumCapacity;
    } else {
        dataCapacity_ = capacity;
    }
    return previous;
}

int64_t Bucket::maxBlockSize() const {
    return std::min(capacityCeiling_, kDefaultCapacityCeiling);
}

bool Bucket::isCountedBelow(const std::string& key, const std::string& pattern, int limit) {
    if (!pattern.empty() && key.find(pattern) == std::string::npos) {
        return false;
    }
    size_t slash = key.rfind('/');
    std::string last = slash == std::string::npos ? key : key.substr(slash + 1);
    int number = core::common::toInt(last, -1);
    return number != -1 && number < limit;
}

int64_t Bucket::acceptedEnd(int64_t offset, int64_t length) const {
    if (offset < 0 || length < 0 || offset > std::numeric_limits<int64_t>::max() - length) {
        return -1;
    }
    int64_t end = offset + length;
    return end > maxBlockSize() ? -1 : end;
}

}  // namespace core::storage
