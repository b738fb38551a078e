#pragma once
// The world of the comment tests: a devserver on an ephemeral loopback port that the configuration's hosts
// point at, a main bundle with that configuration, a sandbox home and the main run loop bound to the test
// thread.

#include <functional>
#include <map>
#include <string>

class DevServer;

namespace comment_test {

DevServer& server();
// Runs the main loop until `done` holds (false after two minutes).
bool runMainLoopUntil(const std::function<bool()>& done);
// Query or form text split into decoded pairs.
std::map<std::string, std::string> decodeForm(const std::string& text);

}  // namespace comment_test
