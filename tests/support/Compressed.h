#pragma once
// Compressed reply bodies for tests of hostile servers: gzip text as a server sends it with
// "Content-Encoding: gzip", raw deflate data as some servers send under "Content-Encoding: deflate", a gzip
// bomb, and the process's memory high-water mark to see what one costs.

#include <cstdint>
#include <string>

namespace testing_support {

std::string gzip(const std::string& text);
// Deflate data without the zlib header and check value.
std::string rawDeflate(const std::string& text);
// A gzip body that inflates to `inflatedBytes` zero bytes (about a thousandth of that on the wire).
std::string gzipBomb(std::uint64_t inflatedBytes);
// The most memory the process has held resident so far (VmHWM), in bytes; 0 when it cannot be read.
std::uint64_t peakResidentBytes();
// How far that peak rose above `before`. The kernel sums a threaded process's resident pages from
// per-thread counts it folds in now and then, so a later read may show a peak some hundred KiB lower.
std::uint64_t peakGrowthSince(std::uint64_t before);

}  // namespace testing_support
