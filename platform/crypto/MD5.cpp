/*
 * Computes the digest in one OpenSSL call; `hex` spells out what `digest` returns, so a failed
 * digest gives an empty text.
 */
#include "platform/crypto/MD5.h"

#include <openssl/evp.h>

std::string MD5::digest(std::string_view data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), out, &length, EVP_md5(), nullptr) != 1) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(out), length);
}

std::string MD5::hex(std::string_view data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string raw = digest(data);
    std::string text;
    text.reserve(raw.size() * 2);
    for (unsigned char c : raw) {
        // High half first: byte 0xAF becomes "af", and 0x05 keeps its leading zero.
        text.push_back(kDigits[c >> 4]);
        text.push_back(kDigits[c & 0x0f]);
    }
    return text;
}
