#pragma once
// AES-128 in ECB mode with PKCS#7 padding, the cipher of the enciphered resources and replies. Bytes travel
// as std::string, the way NSData travels in the app.

#include <optional>
#include <string>
#include <string_view>

class AESCipher {
  public:
    static constexpr std::size_t kKeySize = 16;

    // Nothing when the key is not 16 bytes long.
    static std::optional<std::string> encrypt(std::string_view plain, std::string_view key);
    // Nothing when the key is not 16 bytes long, the input is not whole blocks or the padding is wrong.
    static std::optional<std::string> decrypt(std::string_view cipher, std::string_view key);
};
