#pragma once
// MD5 digest (RFC 1321); the engine keys channels and per-URL state by the lower-case hex of a URL's MD5.

#include <array>
#include <cstdint>
#include <string>

namespace core::common {

class Md5 {
  public:
    Md5() = default;

    // A length of -1 digests the bytes up to the first zero byte.
    void compute(const void* data, int64_t length);
    void compute(const std::string& text) { compute(text.data(), static_cast<int64_t>(text.size())); }

    const std::array<uint8_t, 16>& digest() const { return digest_; }
    std::string hex(bool upperCase) const;

  private:
    std::array<uint8_t, 16> digest_{};
};

// The MD5 of the text as 32 hex digits.
std::string md5Hex(const std::string& text, bool upperCase);

}  // namespace core::common
