#pragma once
// SHA-1 digest (FIPS 180-1); with Base64 it gives the WebSocket handshake's accept value.

#include <array>
#include <cstdint>
#include <string>

namespace core::common {

class Sha1 {
  public:
    Sha1() = default;
    explicit Sha1(const std::string& bytes) { compute(bytes); }

    // A length of -1 digests the bytes up to the first zero byte.
    void compute(const void* data, int64_t length);
    void compute(const std::string& bytes) { compute(bytes.data(), static_cast<int64_t>(bytes.size())); }

    const std::array<uint8_t, 20>& digest() const { return digest_; }

  private:
    std::array<uint8_t, 20> digest_{};
};

}  // namespace core::common
