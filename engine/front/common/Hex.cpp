#include "engine/front/common/Hex.h"

#include <cstdint>

namespace core::common {

std::string hexEncode(const void* data, size_t length, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    const auto* in = static_cast<const uint8_t*>(data);
    std::string out(length * 2, '\0');
    for (size_t i = 0; i < length; ++i) {
        out[2 * i] = digits[in[i] >> 4];
        out[2 * i + 1] = digits[in[i] & 15];
    }
    return out;
}

}  // namespace core::common
