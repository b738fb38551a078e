#include "engine/front/common/Crc32.h"

#include <array>

namespace core::common {

namespace {

constexpr std::array<uint32_t, 256> makeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        }
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = makeTable();

}  // namespace

uint32_t crc32(const void* data, int64_t length) {
    if (length <= 0) {
        return 0;
    }
    const auto* in = static_cast<const uint8_t*>(data);
    uint32_t crc = 0xFFFFFFFFu;
    for (int64_t i = 0; i < length; ++i) {
        crc = kTable[(crc ^ in[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

}  // namespace core::common
