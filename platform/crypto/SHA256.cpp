/*
 * Hashes the data in one OpenSSL call and writes each digest byte as two hexadecimal digits, the
 * high four bits first.
 */
#include "platform/crypto/SHA256.h"

#include <openssl/evp.h>

std::string SHA256::hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 15];
    }
    return text;
}
