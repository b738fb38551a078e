#pragma once
// zlib and gzip coding of HTTP bodies and reports. Both return a zlib result code (0 on success);
// `out` holds what was produced up to a failure.

#include <cstddef>
#include <string>

namespace core::tarnel {

// Decoding stops with this result once the output would pass `kMaxInflatedSize`, so a small
// compressed body cannot expand without bound. It is no zlib code: a body cut short gives zlib's
// Z_BUF_ERROR (-5), a damaged one Z_DATA_ERROR (-3).
inline constexpr int kInflateTooLarge = -100;
inline constexpr size_t kMaxInflatedSize = 67108864;

int deflateData(const void* data, size_t length, std::string& out, int level, bool gzip);
// A body that is not a zlib stream (nor, with `gzip`, a gzip member) is read again as raw deflate data,
// which some servers send under the "deflate" encoding. Raw deflate has no header or check value, so a
// body whose first byte is a zlib stream's is never read that way: a damaged zlib stream would "decode"
// to other bytes.
int inflateData(const void* data, size_t length, std::string& out, bool gzip,
                size_t maxSize = kMaxInflatedSize);

}  // namespace core::tarnel
