#pragma once
// A read position inside a byte range, moved forward by the tag and record readers as they consume bytes.

#include <cstddef>
#include <cstdint>
#include <string>

namespace core::media::lib {

struct ByteCursor {
    const uint8_t* pos = nullptr;
    const uint8_t* end = nullptr;

    ByteCursor() = default;
    ByteCursor(const void* data, size_t size)
        : pos(static_cast<const uint8_t*>(data)), end(static_cast<const uint8_t*>(data) + size) {}
    explicit ByteCursor(const std::string& bytes) : ByteCursor(bytes.data(), bytes.size()) {}

    size_t remaining() const { return pos < end ? static_cast<size_t>(end - pos) : 0; }
};

}  // namespace core::media::lib
