#pragma once
// A growable byte buffer with a cursor and a packet window, shared by the TS demultiplexer and the MP4
// writer. Readers never fail: past the end of the storage they yield 0 and leave the cursor alone.

#include <cstdint>
#include <string>

namespace tools::mp4tool {

class ByteArray {
  public:
    ByteArray() = default;
    virtual ~ByteArray() = default;

    void reset(uint64_t capacity);
    void clear();
    void resize(uint64_t n);

    uint8_t readU8() {
        if (position >= buffer.size()) {
            return 0;
        }
        return static_cast<uint8_t>(buffer[position++]);
    }
    uint16_t readU16();
    uint32_t readU32();

    uint8_t at(uint64_t index);
    void putAt(uint64_t index, uint8_t byte);
    void writeU8(uint8_t byte);
    void writeU32(uint32_t value);
    void writeBytes(const ByteArray& source, uint64_t offset, uint64_t length);
    void writeRaw(const char* bytes, uint64_t length);

    std::string bytes() const;

    uint64_t position = 0;
    uint64_t size = 0;
    uint64_t mark = 0;
    uint64_t limit = 0;
    std::string buffer;

  private:
    // Makes room for `length` bytes at the cursor, growing geometrically so appends stay linear.
    void ensure(uint64_t length);
};

}  // namespace tools::mp4tool
