#include "tests/support/Compressed.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace testing_support {

namespace {

// Deflates what `feed` hands out, piece by piece, into one stream of the framing `windowBits` names.
template <typename Feed>
std::string deflatePieces(int windowBits, Feed feed) {
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::string out;
    std::vector<unsigned char> buffer(1 << 16);
    std::string piece;
    bool last = false;
    while (!last) {
        last = !feed(piece);
        stream.next_in = reinterpret_cast<Bytef*>(piece.data());
        stream.avail_in = static_cast<uInt>(piece.size());
        int flush = last ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            result = deflate(&stream, flush);
            out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
        } while (stream.avail_out == 0 || (last && result != Z_STREAM_END));
    }
    deflateEnd(&stream);
    return out;
}

// 15 window bits plus 16: a gzip header and trailer rather than zlib's.
constexpr int kGzipBits = 15 + 16;
// Negative window bits: no header and no check value.
constexpr int kRawBits = -15;

}  // namespace

std::string gzip(const std::string& text) {
    return deflatePieces(kGzipBits, [&](std::string& piece) {
        piece = text;
        return false;
    });
}

std::string rawDeflate(const std::string& text) {
    return deflatePieces(kRawBits, [&](std::string& piece) {
        piece = text;
        return false;
    });
}

std::string gzipBomb(std::uint64_t inflatedBytes) {
    const std::uint64_t pieceBytes = 1 << 20;
    std::uint64_t left = inflatedBytes;
    return deflatePieces(kGzipBits, [&](std::string& piece) {
        std::uint64_t size = std::min(left, pieceBytes);
        piece.assign(static_cast<std::size_t>(size), '\0');
        left -= size;
        return left > 0;
    });
}

std::uint64_t peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        if (field == "VmHWM:") {
            std::uint64_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
    }
    return 0;
}

std::uint64_t peakGrowthSince(std::uint64_t before) {
    const std::uint64_t now = peakResidentBytes();
    return now > before ? now - before : 0;
}

}  // namespace testing_support
