#include "engine/front/media/lib/h264/NalLengthReader.h"

namespace core::media::lib::h264 {

NalLengthReader::NalLengthReader(const void* data, size_t size, int lengthSize)
    : valid(lengthSize >= 1 && lengthSize <= 4),
      pos(static_cast<const uint8_t*>(data)),
      end(static_cast<const uint8_t*>(data) + size),
      lengthSize(lengthSize) {}

bool NalLengthReader::next() {
    if (!valid || end - pos < lengthSize) {
        valid = false;
        return false;
    }
    size_t length = 0;
    for (int i = 0; i < lengthSize; ++i) {
        length = (length << 8) | pos[i];
    }
    if (static_cast<size_t>(end - pos - lengthSize) < length) {
        valid = false;
        return false;
    }
    nal = pos + lengthSize;
    nalLength = length;
    pos = nal + length;
    return true;
}

}  // namespace core::media::lib::h264
