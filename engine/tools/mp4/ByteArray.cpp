/*
 * Implements a byte buffer in which the string's length is the storage, `size` marks the end of
 * the bytes written or touched, and `position` is the cursor shared by reads and writes. Storage
 * can be larger than `size`, because growing to make room adds zero bytes ahead of the data.
 * Multi-byte values are big-endian. Reads are checked against the storage, not against `size` or
 * `limit`, so a caller working inside a window must compare `position` with `limit` itself.
 */
#include "engine/tools/mp4/ByteArray.h"

#include <algorithm>
#include <cstring>

namespace tools::mp4tool {

// Bytes already stored below `capacity` keep their values; only the cursors start over.
void ByteArray::reset(uint64_t capacity) {
    buffer.resize(capacity);
    position = size = mark = 0;
    limit = capacity;
}

void ByteArray::clear() {
    buffer.clear();
    buffer.shrink_to_fit();
    position = size = mark = limit = 0;
}

void ByteArray::resize(uint64_t n) {
    buffer.resize(n);
    size = std::min(size, n);
    position = std::min(position, n);
    limit = std::min(limit, n);
    // Unlike the cursor, a mark past the end lands on the last byte: with n = 10, a mark of 12
    // becomes 9 while a position of 12 becomes 10.
    if (mark > n) {
        mark = n == 0 ? 0 : n - 1;
    }
}

uint16_t ByteArray::readU16() {
    if (position + 2 > buffer.size()) {
        return 0;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(buffer.data() + position);
    position += 2;
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint32_t ByteArray::readU32() {
    if (position + 4 > buffer.size()) {
        return 0;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(buffer.data() + position);
    position += 4;
    // The bytes are widened to unsigned before shifting, since a first byte of 0x80 or more would
    // not fit a signed int after a shift by 24.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Not a pure read: an index past the end grows the storage with zeros, and `size` is raised to
// cover the index. The cursor stays put.
uint8_t ByteArray::at(uint64_t index) {
    if (index >= buffer.size()) {
        buffer.resize(index + 1);
    }
    size = std::max(size, index + 1);
    return static_cast<uint8_t>(buffer[index]);
}

void ByteArray::putAt(uint64_t index, uint8_t byte) {
    if (index >= buffer.size()) {
        buffer.resize(index + 1);
    }
    buffer[index] = static_cast<char>(byte);
    size = std::max(size, index + 1);
}

void ByteArray::ensure(uint64_t length) {
    const uint64_t needed = position + length;
    if (needed > buffer.size()) {
        buffer.resize(std::max<uint64_t>(needed, buffer.size() * 2));
    }
}

void ByteArray::writeU8(uint8_t byte) {
    ensure(1);
    buffer[position++] = static_cast<char>(byte);
    size = std::max(size, position);
}

void ByteArray::writeU32(uint32_t value) {
    ensure(4);
    char* p = buffer.data() + position;
    p[0] = static_cast<char>(value >> 24);
    p[1] = static_cast<char>(value >> 16);
    p[2] = static_cast<char>(value >> 8);
    p[3] = static_cast<char>(value);
    position += 4;
    size = std::max(size, position);
}

void ByteArray::writeBytes(const ByteArray& source, uint64_t offset, uint64_t length) {
    if (offset >= source.buffer.size()) {
        return;
    }
    length = std::min<uint64_t>(length, source.buffer.size() - offset);
    writeRaw(source.buffer.data() + offset, length);
}

void ByteArray::writeRaw(const char* bytes, uint64_t length) {
    if (length == 0) {
        return;
    }
    // Fills a gap left by a cursor beyond the storage; without it the subtraction below would wrap
    // around.
    if (position > buffer.size()) {
        buffer.resize(position);
    }
    // What lies past the storage is appended rather than zeroed first and then overwritten: a stream's
    // frames are written here byte for byte.
    const uint64_t inside = std::min<uint64_t>(length, buffer.size() - position);
    // With 10 bytes stored, the cursor at 8 and 5 to write, 2 bytes are overwritten, 3 are
    // appended and the cursor ends at 13.
    std::memcpy(buffer.data() + position, bytes, inside);
    buffer.append(bytes + inside, length - inside);
    position += length;
    size = std::max(size, position);
}

std::string ByteArray::bytes() const {
    if (size >= buffer.size()) {
        return buffer;
    }
    return buffer.substr(0, size);
}

}  // namespace tools::mp4tool
