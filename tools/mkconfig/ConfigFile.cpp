/*
 * Turns a readable property list and a key into the bytes of the configuration resource. The
 * caller makes the key from its hexadecimal text first, then passes it on with the list, which is
 * parsed, filled in, written out as XML and enciphered. Each step needs the one before it, and the
 * first that fails ends the work with no result.
 */
#include "tools/mkconfig/ConfigFile.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "platform/crypto/AESCipher.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/PropertyListSerialization.h"

namespace {

void replacePlaceholder(nlohmann::json& value, const std::string& replacement) {
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        const std::string placeholder = ConfigFile::kDevserverPlaceholder;
        // The search resumes after the inserted text, so a replacement that itself contains the
        // placeholder cannot make this loop endless.
        for (auto at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + replacement.size())) {
            text.replace(at, placeholder.size(), replacement);
        }
        value = text;
    } else if (value.is_structured()) {
        // Iterating over a dictionary gives its values, so keys keep any placeholder they contain.
        for (auto& item : value) {
            replacePlaceholder(item, replacement);
        }
    }
}

}  // namespace

std::optional<std::string> ConfigFile::keyFromHex(const std::string& hex) {
    if (hex.size() != 32) {
        return std::nullopt;
    }
    std::string key;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        // Checking both digits first keeps stoi from throwing on "zz" or accepting "+5" as a
        // number.
        if (!std::isxdigit(static_cast<unsigned char>(hex[i])) ||
            !std::isxdigit(static_cast<unsigned char>(hex[i + 1]))) {
            return std::nullopt;
        }
        key.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return key;
}

std::optional<std::string> ConfigFile::encipher(const std::string& plist, const std::string& key,
                                                const std::string& devserverURL, std::string* message) {
    auto fail = [message](std::string why) -> std::optional<std::string> {
        if (message) {
            *message = std::move(why);
        }
        return std::nullopt;
    };
    nlohmann::json root;
    std::shared_ptr<Error> error;
    if (!PropertyListSerialization::propertyListWithData(plist, root, nullptr, &error)) {
        return fail("not a property list: " + (error ? error->localizedDescription() : std::string()));
    }
    if (!root.is_object()) {
        return fail("the root of the property list is not a dictionary");
    }
    // With no address given, placeholders stay in the enciphered list as they are.
    if (!devserverURL.empty()) {
        replacePlaceholder(root, devserverURL);
    }
    std::string xml;
    if (!PropertyListSerialization::dataWithPropertyList(root, PropertyListFormat::XML, xml, &error)) {
        return fail("cannot write the property list: " +
                    (error ? error->localizedDescription() : std::string()));
    }
    auto cipher = AESCipher::encrypt(xml, key);
    if (!cipher) {
        return fail("the key must be 16 bytes");
    }
    return cipher;
}
