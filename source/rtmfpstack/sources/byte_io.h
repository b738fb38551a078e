#pragma once
// Bounded big-endian readers and writers under every wire format of the stack, with the 7-bit
// variable-length integers (VLU). Every read and write is checked; a violation throws, never truncates.

#include <cstdint>
#include <exception>
#include <ostream>
#include <streambuf>

#include "source/rtmfpstack/sources/stack_address.h"

namespace rtmfplib {

struct reader_overbound : std::exception {
    const char* what() const noexcept override { return "Reader overbound"; }
};
struct writer_overbound : std::exception {
    const char* what() const noexcept override { return "Writer overbound"; }
};
struct bit7var_overflow : std::exception {
    const char* what() const noexcept override { return "7 bit variable integar excceed expected size"; }
};
namespace generate {
struct generator_fail : std::exception {
    const char* what() const noexcept override { return "Fail while generating"; }
};
}  // namespace generate
namespace parser {
struct data_error : std::exception {
    const char* what() const noexcept override { return "Unexpected data format"; }
};
}  // namespace parser

namespace parse {

// A view over bytes it does not own; reads never pass the end of the part being parsed.
class byte_reader {
  public:
    byte_reader(const uint8_t* data, uint32_t size) : start_(data), cur_(data), end_(data + size) {}

    uint8_t read_u8();
    uint16_t read_u16();
    uint32_t read_u32();
    uint64_t read_u64();
    void read_bytes(void* out, uint32_t count);
    uint32_t read_bit7var();
    uint64_t read_bit7var64();
    void read_address(stack_address& out);
    void skip(uint32_t n);
    // Puts the cursor at start + offset.
    void seek(uint32_t offset) {
        if (offset > static_cast<uint32_t>(end_ - start_))
            throw reader_overbound();
        cur_ = start_ + offset;
    }
    uint32_t offset() const { return static_cast<uint32_t>(cur_ - start_); }
    // A reader over the next n bytes; this reader is not moved.
    byte_reader sub_reader(uint32_t n) const;

    uint32_t left() const { return static_cast<uint32_t>(end_ - cur_); }
    const uint8_t* cursor() const { return cur_; }
    const uint8_t* end() const { return end_; }
    const uint8_t* start() const { return start_; }

  private:
    void need(uint32_t n) const {
        if (n > left())
            throw reader_overbound();
    }
    const uint8_t* start_;
    const uint8_t* cur_;
    const uint8_t* end_;
};

}  // namespace parse

namespace generate {

// Encoded length of a 32-bit or 64-bit value as a VLU.
uint32_t bit7var_size(uint64_t v);
// Sum over the values of value + its VLU length: the size of length-prefixed fields of those lengths.
uint32_t bit7var_fields_size(std::initializer_list<uint64_t> lengths);

// A writer over a buffer it does not own: writes stop at the capacity; `advance`, `seek` and
// the chunk sub-writers stop at the end, a second limit that may lie before the capacity.
class byte_writer {
  public:
    byte_writer(uint8_t* data, uint32_t capacity)
        : start_(data), cur_(data), end_(data + capacity), capacity_(capacity) {}

    void write_bytes(const void* p, uint32_t count);
    void write_u8(uint8_t v) { write_bytes(&v, 1); }
    void write_u16(uint16_t v);
    void write_u32(uint32_t v);
    void write_u64(uint64_t v);
    void write_bit7var(uint32_t v) { write_bit7var64(v); }
    void write_bit7var64(uint64_t v);
    void write_address(const stack_address& a);
    // One length-type-value option; returns the bytes written.
    uint32_t write_option(uint32_t type, const void* value, uint32_t length);
    void advance(uint32_t n);
    void seek(uint32_t n);
    byte_writer sub_writer(uint32_t n) const;
    void set_end(uint8_t* e) { end_ = e; }

    uint8_t* start() const { return start_; }
    uint8_t* cursor() const { return cur_; }
    uint8_t* end() const { return end_; }
    uint32_t written() const { return static_cast<uint32_t>(cur_ - start_); }
    // Bytes left before the end.
    uint32_t room() const { return end_ > cur_ ? static_cast<uint32_t>(end_ - cur_) : 0; }

  private:
    uint8_t* start_;
    uint8_t* cur_;
    uint8_t* end_;
    uint32_t capacity_;
};

// The same write operations appended to a stream buffer, without a bound of its own.
class stream_writer {
  public:
    explicit stream_writer(std::streambuf& buf) : buf_(buf) {}
    void write_bytes(const void* p, uint32_t count);
    void write_u8(uint8_t v) { write_bytes(&v, 1); }
    void write_u16(uint16_t v);
    void write_u32(uint32_t v);
    void write_u64(uint64_t v);
    void write_bit7var(uint32_t v);

  private:
    std::streambuf& buf_;
};

// VLU bytes of v into out (at most 10); returns the count.
uint32_t encode_bit7var(uint64_t v, uint8_t* out);

}  // namespace generate
}  // namespace rtmfplib
