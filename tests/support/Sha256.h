#pragma once
// A short, printable stand-in for large bodies that a test compares byte for byte: a mismatch then
// reports two digests instead of two megabytes. Users link OpenSSL's crypto library.

#include <openssl/sha.h>

#include <cstdio>
#include <string>

namespace testing_support {

// The SHA-256 digest of `data` in lower-case hex.
inline std::string sha256Hex(const std::string& data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    std::string hex;
    for (unsigned char byte : digest) {
        char two[3];
        std::snprintf(two, sizeof(two), "%02x", byte);
        hex += two;
    }
    return hex;
}

}  // namespace testing_support
