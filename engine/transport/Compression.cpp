#include "engine/transport/Compression.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace core::tarnel {

namespace {

constexpr size_t kWorkSize = 16384;

void appendLittleEndian32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A zlib stream's first byte names the deflate method (low half 8) with a window of at most 32 KiB (high
// half 7 or less). Raw deflate data starts with a block header instead, which no encoder writes in that
// shape (a stored block that is not the last, with padding bits set), so such a body is a damaged zlib
// stream, not raw deflate data.
bool startsLikeZlib(const unsigned char* input) {
    return (input[0] & 0x0F) == Z_DEFLATED && (input[0] >> 4) <= 7;
}

uint32_t readBigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint32_t readLittleEndian32(const unsigned char* p) {
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// Whether the bytes after a header of `header` bytes are raw deflate data that ends `trailer` bytes
// before the body does, followed by the check value a zlib stream (4 bytes: Adler-32) or a gzip member
// (8 bytes: CRC-32 and length) gives what it inflates to.
bool deflateBehindHeader(const unsigned char* input, size_t length, size_t header, size_t trailer,
                         size_t maxSize, unsigned char* work) {
    if (length <= header + trailer)
        return false;
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = const_cast<unsigned char*>(input + header);
    stream.avail_in = static_cast<uInt>(std::min<size_t>(length - header, UINT32_MAX));
    uLong adler = adler32(0L, Z_NULL, 0);
    uLong crc = crc32(0L, Z_NULL, 0);
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = work;
        stream.avail_out = kWorkSize;
        result = inflate(&stream, Z_NO_FLUSH);
        size_t produced = kWorkSize - stream.avail_out;
        if (stream.total_out > maxSize || (result == Z_OK && produced == 0))
            result = Z_BUF_ERROR;
        adler = adler32(adler, work, static_cast<uInt>(produced));
        crc = crc32(crc, work, static_cast<uInt>(produced));
    }
    const size_t left = stream.avail_in;
    const uLong total = stream.total_out;
    inflateEnd(&stream);
    if (result != Z_STREAM_END || left != trailer)
        return false;
    const unsigned char* check = input + length - trailer;
    if (trailer == 4)
        return readBigEndian32(check) == adler;
    return readLittleEndian32(check) == crc && readLittleEndian32(check + 4) == (total & 0xFFFFFFFFu);
}

// A zlib stream or gzip member whose first byte was damaged, which raw deflate data can stand for too.
bool damagedWrapper(const unsigned char* input, size_t length, size_t maxSize, unsigned char* work) {
    constexpr size_t kZlibHeader = 2, kZlibTrailer = 4, kGzipHeader = 10, kGzipTrailer = 8;
    return deflateBehindHeader(input, length, kZlibHeader, kZlibTrailer, maxSize, work) ||
           deflateBehindHeader(input, length, kGzipHeader, kGzipTrailer, maxSize, work);
}

}  // namespace

int deflateData(const void* data, size_t length, std::string& out, int level, bool gzip) {
    out.clear();
    if (length == 0)
        return Z_OK;
    z_stream stream{};
    int result = gzip ? deflateInit2(&stream, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY)
                      : deflateInit(&stream, level);
    if (result != Z_OK)
        return result;
    if (gzip)
        out.append("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    std::unique_ptr<unsigned char[]> work(new (std::nothrow) unsigned char[kWorkSize]);
    if (!work) {
        deflateEnd(&stream);
        return Z_MEM_ERROR;
    }
    const auto* input = static_cast<const unsigned char*>(data);
    size_t offset = 0;
    while (offset < length) {
        size_t slice = std::min(kWorkSize, length - offset);
        bool last = offset + slice >= length;
        stream.next_in = const_cast<unsigned char*>(input + offset);
        stream.avail_in = static_cast<uInt>(slice);
        do {
            stream.next_out = work.get();
            stream.avail_out = kWorkSize;
            result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                deflateEnd(&stream);
                return result;
            }
            out.append(reinterpret_cast<char*>(work.get()), kWorkSize - stream.avail_out);
        } while (stream.avail_out == 0);
        offset += slice;
    }
    if (gzip) {
        appendLittleEndian32(out, static_cast<uint32_t>(::crc32_z(0L, input, length)));
        appendLittleEndian32(out, static_cast<uint32_t>(length & 0xFFFFFFFFu));
    }
    deflateEnd(&stream);
    return Z_OK;
}

int inflateData(const void* data, size_t length, std::string& out, bool gzip, size_t maxSize) {
    out.clear();
    if (length == 0)
        return Z_OK;
    z_stream stream{};
    int result = gzip ? inflateInit2(&stream, 47) : inflateInit(&stream);
    if (result != Z_OK)
        return result;
    std::unique_ptr<unsigned char[]> work(new (std::nothrow) unsigned char[kWorkSize]);
    if (!work) {
        inflateEnd(&stream);
        return Z_MEM_ERROR;
    }
    const auto* input = static_cast<const unsigned char*>(data);
    stream.next_in = const_cast<unsigned char*>(input);
    stream.avail_in = static_cast<uInt>(std::min<size_t>(length, UINT32_MAX));
    // A body that starts as a zlib stream is one (damaged), and raw deflate data must end where the body
    // ends.
    bool mayReadRaw = !startsLikeZlib(input);
    bool readingRaw = false;
    for (;;) {
        stream.next_out = work.get();
        stream.avail_out = kWorkSize;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_OK || result == Z_STREAM_END) {
            size_t produced = kWorkSize - stream.avail_out;
            if (out.size() + produced > maxSize) {
                result = kInflateTooLarge;
                break;
            }
            out.append(reinterpret_cast<char*>(work.get()), produced);
            if (result == Z_STREAM_END) {
                // Raw deflate data has no check value: a read that ends before the body does took bytes
                // of something else (a damaged zlib stream, say) for deflate blocks, and so did one of a
                // body that is a zlib stream or gzip member behind a damaged first byte.
                result =
                    readingRaw && (stream.avail_in != 0 || damagedWrapper(input, length, maxSize, work.get()))
                        ? Z_DATA_ERROR
                        : Z_OK;
                break;
            }
            if (stream.avail_out != 0) {
                // All input is used up but the stream has not ended: the body was cut short.
                result = Z_BUF_ERROR;
                break;
            }
            continue;
        }
        if (result == Z_DATA_ERROR && mayReadRaw && !readingRaw && stream.total_out == 0) {
            // Raw deflate data is refused at its first byte. Only a body refused before it produced
            // anything is read again that way: a later error, such as a damaged check value, stays an
            // error instead of decoding the zlib stream as raw data.
            readingRaw = true;
            result = inflateReset2(&stream, -MAX_WBITS);
            if (result != Z_OK)
                break;
            out.clear();
            stream.next_in = const_cast<unsigned char*>(input);
            stream.avail_in = static_cast<uInt>(std::min<size_t>(length, UINT32_MAX));
            continue;
        }
        break;
    }
    inflateEnd(&stream);
    return result;
}

}  // namespace core::tarnel
