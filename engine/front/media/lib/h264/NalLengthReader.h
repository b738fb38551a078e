#pragma once
// Walks the length-prefixed NAL units of an AVC video tag body, one unit per `next`.

#include <cstddef>
#include <cstdint>

namespace core::media::lib::h264 {

class NalLengthReader {
  public:
    // `lengthSize` is the record's length size minus one plus one: 1 to 4 bytes.
    NalLengthReader(const void* data, size_t size, int lengthSize);

    // Moves to the next unit; false, with `valid` cleared, when no whole unit is left.
    bool next();

    bool valid = true;
    const uint8_t* pos = nullptr;
    const uint8_t* end = nullptr;
    int lengthSize = 4;
    size_t nalLength = 0;
    const uint8_t* nal = nullptr;
};

}  // namespace core::media::lib::h264
