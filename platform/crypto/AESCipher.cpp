/*
 * Enciphers or deciphers a whole byte string in one call through OpenSSL's EVP interface. Both
 * public methods go through `run`, which differs only in the direction flag and keeps no state
 * between calls.
 */
#include "platform/crypto/AESCipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

namespace {

std::optional<std::string> run(std::string_view input, std::string_view key, bool encrypting) {
    if (key.size() != AESCipher::kKeySize) {
        return std::nullopt;
    }
    // The deleter frees the context on every return path, including the early failures.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    if (!ctx) {
        return std::nullopt;
    }
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    // ECB takes no initialisation vector, hence the null argument after the key.
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, keyBytes, nullptr, encrypting ? 1 : 0) !=
        1) {
        return std::nullopt;
    }
    // Padding is on by default (PKCS#7); the output grows by at most one block.
    std::string out(input.size() + AESCipher::kKeySize, '\0');
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    // EVP takes int lengths; feed large inputs in slices.
    constexpr std::size_t kSlice = 1 << 30;
    std::size_t offset = 0;
    while (offset < input.size()) {
        std::size_t n = std::min(kSlice, input.size() - offset);
        int chunk = 0;
        if (EVP_CipherUpdate(ctx.get(), outBytes + written, &chunk,
                             reinterpret_cast<const unsigned char*>(input.data() + offset),
                             static_cast<int>(n)) != 1) {
            return std::nullopt;
        }
        written += chunk;
        offset += n;
    }
    int last = 0;
    // Enciphering writes the padded last block here; deciphering checks and strips the padding, so
    // a wrong key usually fails at this step.
    if (EVP_CipherFinal_ex(ctx.get(), outBytes + written, &last) != 1) {
        return std::nullopt;
    }
    // Trims the spare room: 20 plain bytes get a 36-byte buffer, Update writes 16, Final writes
    // 16, and 32 remain.
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

}  // namespace

std::optional<std::string> AESCipher::encrypt(std::string_view plain, std::string_view key) {
    return run(plain, key, true);
}

std::optional<std::string> AESCipher::decrypt(std::string_view cipher, std::string_view key) {
    return run(cipher, key, false);
}
