// The API configuration read from a "Config.dat" resource: deciphering, the property list inside, and the
// common parameters, hosts and player ids taken from it.
// Input: an option byte, then the resource. With bit 0 set the bytes are the enciphered resource as
// shipped; otherwise they are the property list, enciphered here so that the fuzzer works on its content.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "App/API/TovikAPI.h"
#include "platform/crypto/AESCipher.h"
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(config_dat) {
    fuzz::FuzzInput input(data, size);
    bool enciphered = (input.byte() & 1) != 0;
    std::string bytes = input.restText();

    const std::string key = "0123456789abcdef";
    std::optional<std::string> resource =
        enciphered ? std::optional<std::string>(bytes) : AESCipher::encrypt(bytes, key);
    fuzz::require(resource.has_value(), "any bytes encipher");

    nlohmann::json info = {{"CFBundleShortVersionString", "2.3.0"}};
    TovikAPI api(resource, key, info);
    if (!api.configurationError()) {
        api.params();
    }
    return 0;
}
