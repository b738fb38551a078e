#include "engine/front/common/Md5.h"

#include <openssl/evp.h>

#include <cstring>

#include "engine/front/common/Hex.h"

namespace core::common {

void Md5::compute(const void* data, int64_t length) {
    size_t size = length < 0 ? std::strlen(static_cast<const char*>(data)) : static_cast<size_t>(length);
    unsigned int written = 0;
    EVP_Digest(data, size, digest_.data(), &written, EVP_md5(), nullptr);
}

std::string Md5::hex(bool upperCase) const {
    return hexEncode(digest_.data(), digest_.size(), upperCase);
}

std::string md5Hex(const std::string& text, bool upperCase) {
    Md5 md5;
    md5.compute(text);
    return md5.hex(upperCase);
}

}  // namespace core::common
