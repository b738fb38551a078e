#pragma once
// The world of the play-address tests: a sandbox home, a devserver on an ephemeral loopback port, a main
// bundle whose "Config.dat" points every host at it, and the devserver's test salt and keys as settings.

#include <functional>
#include <map>
#include <string>

#include "devserver/DevServer.h"

namespace stream_test {

// The test values of devserver/fixtures/geturl/secrets.json.
inline constexpr const char* kSalt = "dEv5alt#9";
inline constexpr const char* kReplyKey = "1029384756102938";
inline constexpr const char* kLegacyKey = "5647382910564738";
inline constexpr const char* kPlatid = "8";
inline constexpr const char* kSplatid = "801";
inline constexpr const char* kNetsSplatid = "802";
inline constexpr const char* kLiveSplatid = "803";

DevServer& server();
// Runs the main loop until `done` holds; false after a minute.
bool runMainLoopUntil(const std::function<bool()>& done);
// A query text split into decoded pairs.
std::map<std::string, std::string> decodeQuery(const std::string& query);
// Reply overrides of one kind each.
DevServer::Override statusOverride(int status);
DevServer::Override bodyOverride(const std::string& body);
DevServer::Override delayOverride(double seconds);
// The secrets and the network back to the defaults of the fixtures.
void resetSettings();

}  // namespace stream_test
