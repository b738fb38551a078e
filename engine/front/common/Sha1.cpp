#include "engine/front/common/Sha1.h"

#include <openssl/evp.h>

#include <cstring>

namespace core::common {

void Sha1::compute(const void* data, int64_t length) {
    size_t size = length < 0 ? std::strlen(static_cast<const char*>(data)) : static_cast<size_t>(length);
    unsigned int written = 0;
    EVP_Digest(data, size, digest_.data(), &written, EVP_sha1(), nullptr);
}

}  // namespace core::common
