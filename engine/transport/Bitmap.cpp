#include "engine/transport/Bitmap.h"

namespace core::tarnel {

namespace {

constexpr int64_t kPositions = 80000;

}  // namespace

bool Bitmap::test(int64_t number) const {
    auto position = static_cast<int32_t>(number % kPositions);
    if (position < 0)
        return false;
    size_t index = static_cast<size_t>(position / 8);
    if (index >= bits.size())
        return false;
    return (static_cast<uint8_t>(bits[index]) & (1u << (position % 8))) != 0;
}

bool Bitmap::set(int64_t number) {
    auto position = static_cast<int32_t>(number % kPositions);
    if (position < 0)
        return false;
    size_t index = static_cast<size_t>(position / 8);
    if (index >= bits.size())
        bits.resize(index + 1, '\0');
    uint8_t mask = static_cast<uint8_t>(1u << (position % 8));
    bool wasSet = (static_cast<uint8_t>(bits[index]) & mask) != 0;
    bits[index] = static_cast<char>(static_cast<uint8_t>(bits[index]) | mask);
    return wasSet;
}

void Bitmap::clear(bool keepSize) {
    if (keepSize) {
        bits.assign(bits.size(), '\0');
    } else {
        bits.clear();
    }
}

}  // namespace core::tarnel
