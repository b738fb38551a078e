/*
 * Helpers that work on whole strings in memory: a file read in full, a placeholder filled in
 * place, a digest written as text.
 */
#include "devserver/FixtureFile.h"

#include <openssl/evp.h>

#include <fstream>
#include <sstream>

std::optional<std::string> readFixtureFile(const std::filesystem::path& path) {
    // Binary mode keeps the bytes unchanged; an empty file gives an empty string, not an empty
    // optional.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void fillHostPlaceholder(std::string& text, const std::string& hostHeader) {
    static const std::string kPlaceholder = "{{host}}";
    const std::string address = "http://" + hostHeader;
    // The search resumes after the inserted address, so inserted text is never scanned again.
    for (auto at = text.find(kPlaceholder); at != std::string::npos;
         at = text.find(kPlaceholder, at + address.size())) {
        text.replace(at, kPlaceholder.size(), address);
    }
}

std::string md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // High half first: byte 0x0a becomes "0a".
    for (unsigned int i = 0; i < size; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}
