#pragma once
// The world every request-frame test runs in: a sandbox home, a devserver on an ephemeral loopback port,
// and a main bundle whose "Config.dat" (enciphered with the test key) points every host at that devserver.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class DevServer;

namespace api_test {

// The key the tests encipher their configuration resources with (not the product's).
inline constexpr const char* kTestKeyHex = "000102030405060708090a0b0c0d0e0f";
std::string testKey();

// The configuration the shared TovikAPI of the tests is loaded from.
nlohmann::json testConfiguration(const std::string& host);

// A configuration resource: `plist` as an XML property list, enciphered with AES-128-ECB-PKCS7 under `key`.
std::string encipheredConfig(const nlohmann::json& plist, const std::string& key);

DevServer& server();

// Runs the main loop until `done` holds (false after a minute).
bool runMainLoopUntil(const std::function<bool()>& done);

// Query or form text split into decoded pairs.
std::map<std::string, std::string> decodeForm(const std::string& text);

}  // namespace api_test
