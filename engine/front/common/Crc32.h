#pragma once
// CRC-32 of zlib and gzip (reflected polynomial 0xEDB88320), used to check piece data against the
// checksum a segment's metadata carries.

#include <cstdint>

namespace core::common {

// 0 for a length of 0 or less.
uint32_t crc32(const void* data, int64_t length);

}  // namespace core::common
