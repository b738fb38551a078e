#include "engine/front/common/Hex.h"

#include <cstdint>

namespace core::common {

std::string hexEncode(const void* data, size_t length, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    const auto* in = static_cast<const uint8_t*>(data);
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        out.push_back(digits[in[i] >> 4]);
        out.push_back(digits[in[i] & 15]);
    }
    return out;
}

}  // namespace core::common
