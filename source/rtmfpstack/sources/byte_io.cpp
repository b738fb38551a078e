/*
 * Converts between wire bytes and integers, variable-length numbers and addresses. Fixed-width
 * integers are big-endian; a variable-length number is a run of 7-bit groups, highest first, with
 * the top bit set on all bytes but the last. The readers advance one cursor through the input,
 * while the writers build their integer forms on write_bytes, so the bounds check of byte_writer
 * sits there. Reader and writer must change together, as each mirrors the other's layout.
 */
#include "source/rtmfpstack/sources/byte_io.h"

#include <arpa/inet.h>

#include <cstring>
#include <sstream>

namespace rtmfplib {
namespace parse {

uint8_t byte_reader::read_u8() {
    need(1);
    return *cur_++;
}

uint16_t byte_reader::read_u16() {
    need(2);
    uint16_t v = static_cast<uint16_t>(cur_[0] << 8 | cur_[1]);
    cur_ += 2;
    return v;
}

uint32_t byte_reader::read_u32() {
    need(4);
    uint32_t v = uint32_t(cur_[0]) << 24 | uint32_t(cur_[1]) << 16 | uint32_t(cur_[2]) << 8 | cur_[3];
    cur_ += 4;
    return v;
}

uint64_t byte_reader::read_u64() {
    // Read in its own statement, since the operands of one expression could be evaluated in either
    // order and swap the halves.
    uint64_t hi = read_u32();
    return hi << 32 | read_u32();
}

void byte_reader::read_bytes(void* out, uint32_t count) {
    need(count);
    // A zero count may come with null pointers, which memcpy does not allow.
    if (count)
        std::memcpy(out, cur_, count);
    cur_ += count;
}

// Each byte shifts the value up by seven bits: 0x82 0x2C gives 2 * 128 + 44 = 300. When maxBytes
// bytes all carry the continuation bit, it throws instead of reading on.
static uint64_t read_vlu(byte_reader& r, int maxBytes) {
    uint64_t v = 0;
    for (int i = 0; i < maxBytes; ++i) {
        uint8_t b = r.read_u8();
        v = (v << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return v;
    }
    throw bit7var_overflow();
}

uint32_t byte_reader::read_bit7var() {
    // Five bytes carry up to 35 bits; the cast keeps the low 32.
    return static_cast<uint32_t>(read_vlu(*this, 5));
}

uint64_t byte_reader::read_bit7var64() {
    return read_vlu(*this, 10);
}

void byte_reader::read_address(stack_address& out) {
    uint8_t flags = read_u8();
    // Clears what an earlier address left, as an IPv4 one fills only the first 4 of the 16 address
    // bytes.
    out = stack_address{};
    out.origin = flags & 3;
    if (flags & 0x80) {
        out.ipv6 = 1;
        read_bytes(out.address, 16);
    } else {
        uint32_t v = read_u32();
        // IPv4 is held as a host-order integer, unlike IPv6, which stays in wire order.
        std::memcpy(out.address, &v, 4);
    }
    out.port = read_u16();
}

void byte_reader::skip(uint32_t n) {
    need(n);
    cur_ += n;
}

// Covers the next n bytes without moving this reader, so the caller has to skip them itself.
byte_reader byte_reader::sub_reader(uint32_t n) const {
    need(n);
    return byte_reader(cur_, n);
}

}  // namespace parse
}  // namespace rtmfplib

namespace rtmfplib {
namespace generate {

// Groups come out lowest first and are then reversed: 300 gives 0x2C, 0x02 and is written as 0x82
// 0x2C. The do loop makes zero take one byte. `out` needs room for up to 10 bytes, since 64 bits
// fill ten groups.
uint32_t encode_bit7var(uint64_t v, uint8_t* out) {
    uint8_t tmp[10];
    int n = 0;
    do {
        tmp[n++] = v & 0x7F;
        v >>= 7;
    } while (v);
    for (int i = 0; i < n; ++i)
        out[i] = tmp[n - 1 - i] | (i + 1 < n ? 0x80 : 0);
    return static_cast<uint32_t>(n);
}

uint32_t bit7var_size(uint64_t v) {
    if (v < 0x80)
        return 1;
    if (v < 0x4000)
        return 2;
    if (v < 0x200000)
        return 3;
    if (v <= 0x0FFFFFFF)
        return 4;
    // Four groups hold 28 bits, so the rest is sized by itself: 0x10000000 leaves 1 and takes 4 +
    // 1 = 5 bytes. This has to agree with encode_bit7var.
    return 4 + bit7var_size(v >> 28);
}

// Room for fields that each follow their own length: lengths 5 and 200 need (5 + 1) + (200 + 2) =
// 208 bytes.
uint32_t bit7var_fields_size(std::initializer_list<uint64_t> lengths) {
    uint32_t sum = 0;
    for (uint64_t l : lengths)
        sum += static_cast<uint32_t>(l) + bit7var_size(l);
    return sum;
}

void byte_writer::write_bytes(const void* p, uint32_t count) {
    // Checked before copying, so a refused write leaves both buffer and cursor as they were.
    if (count > static_cast<uint32_t>(start_ + capacity_ - cur_))
        throw writer_overbound();
    if (count)
        std::memcpy(cur_, p, count);
    cur_ += count;
}

void byte_writer::write_u16(uint16_t v) {
    uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
    write_bytes(b, 2);
}

void byte_writer::write_u32(uint32_t v) {
    uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    write_bytes(b, 4);
}

void byte_writer::write_u64(uint64_t v) {
    write_u32(static_cast<uint32_t>(v >> 32));
    write_u32(static_cast<uint32_t>(v));
}

void byte_writer::write_bit7var64(uint64_t v) {
    uint8_t b[10];
    write_bytes(b, encode_bit7var(v, b));
}

void byte_writer::write_address(const stack_address& a) {
    write_u8(static_cast<uint8_t>((a.ipv6 ? 0x80 : 0) | (a.origin & 3)));
    if (a.ipv6)
        write_bytes(a.address, 16);
    else
        write_u32(a.ipv4_value());
    write_u16(a.port);
}

uint32_t byte_writer::write_option(uint32_t type, const void* value, uint32_t length) {
    uint8_t* before = cur_;
    // The length counts the type and the value but not itself: type 10 with a 4-byte value writes
    // length 5 and returns 6.
    write_bit7var(length + bit7var_size(type));
    write_bit7var(type);
    write_bytes(value, length);
    return static_cast<uint32_t>(cur_ - before);
}

// Passes over n bytes and leaves their content as it is.
void byte_writer::advance(uint32_t n) {
    if (n > room())
        throw writer_overbound();
    cur_ += n;
}

// The offset counts from the start of the buffer, not from the cursor; the very end is allowed.
void byte_writer::seek(uint32_t n) {
    if (start_ + n > end_)
        throw writer_overbound();
    cur_ = start_ + n;
}

// Shares this writer's memory from offset n to its end, and leaves this cursor where it is.
byte_writer byte_writer::sub_writer(uint32_t n) const {
    if (start_ + n > end_)
        throw writer_overbound();
    return byte_writer(start_ + n, static_cast<uint32_t>(end_ - (start_ + n)));
}

void stream_writer::write_bytes(const void* p, uint32_t count) {
    buf_.sputn(static_cast<const char*>(p), count);
}

void stream_writer::write_u16(uint16_t v) {
    uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
    write_bytes(b, 2);
}

void stream_writer::write_u32(uint32_t v) {
    uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    write_bytes(b, 4);
}

void stream_writer::write_u64(uint64_t v) {
    write_u32(static_cast<uint32_t>(v >> 32));
    write_u32(static_cast<uint32_t>(v));
}

void stream_writer::write_bit7var(uint32_t v) {
    uint8_t b[10];
    write_bytes(b, encode_bit7var(v, b));
}

}  // namespace generate

namespace impl {

std::string stack_address_string(const stack_address& a) {
    char buf[INET6_ADDRSTRLEN] = {};
    std::ostringstream out;
    if (a.ipv6) {
        inet_ntop(AF_INET6, a.address, buf, sizeof buf);
        out << '[' << buf << "]:" << a.port;
    } else {
        // inet_ntop expects network order, whereas the IPv4 value is kept in host order.
        uint32_t net = htonl(a.ipv4_value());
        inet_ntop(AF_INET, &net, buf, sizeof buf);
        out << buf << ':' << a.port;
    }
    return out.str();
}

}  // namespace impl
}  // namespace rtmfplib
