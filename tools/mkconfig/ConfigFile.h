#pragma once
// Making the enciphered configuration resource "Config.dat": a readable property list whose root is a
// dictionary, enciphered with AES-128-ECB (PKCS#7) under a 16-byte key that is given, never stored here.

#include <optional>
#include <string>

class ConfigFile {
  public:
    // The placeholder that `encipher` replaces, in every text value, with the devserver's address.
    static constexpr const char* kDevserverPlaceholder = "{{devserver}}";

    // 32 hexadecimal digits to 16 key bytes; nothing for any other text.
    static std::optional<std::string> keyFromHex(const std::string& hex);

    // Reads `plist` (XML or binary), checks that the root is a dictionary, replaces the placeholder with
    // `devserverURL` when that is not empty, writes the list as XML and enciphers it. On failure returns
    // nothing and says why in `message`.
    static std::optional<std::string> encipher(const std::string& plist, const std::string& key,
                                               const std::string& devserverURL, std::string* message);
};
