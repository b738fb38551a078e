#include "engine/front/common/Md5.h"

#include <openssl/evp.h>

#include <cstring>

#include "engine/front/common/Hex.h"

namespace core::common {

namespace {

// Fetched once, with one digest context per thread: looking the algorithm up and allocating a
// context for every digest cost more than hashing a URL.
const EVP_MD* md5Algorithm() {
    static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return algorithm != nullptr ? algorithm : EVP_md5();
}

struct DigestContext {
    DigestContext() : context(EVP_MD_CTX_new()) {}
    ~DigestContext() { EVP_MD_CTX_free(context); }
    EVP_MD_CTX* context;
};

}  // namespace

void Md5::compute(const void* data, int64_t length) {
    size_t size = length < 0 ? std::strlen(static_cast<const char*>(data)) : static_cast<size_t>(length);
    unsigned int written = 0;
    thread_local DigestContext digest;
    EVP_MD_CTX* context = digest.context;
    if (context == nullptr || EVP_DigestInit_ex2(context, md5Algorithm(), nullptr) != 1 ||
        EVP_DigestUpdate(context, data, size) != 1 ||
        EVP_DigestFinal_ex(context, digest_.data(), &written) != 1) {
        EVP_Digest(data, size, digest_.data(), &written, md5Algorithm(), nullptr);
    }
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
