#pragma once
// The world the application-shell tests run in: a sandbox home, the devserver on an ephemeral loopback
// port, and a main bundle whose "Config.dat" points every host at it and which carries the packaged
// channel list "menu.json".

#include <filesystem>
#include <functional>

class DevServer;

namespace shell_test {

DevServer& server();
const std::filesystem::path& home();
// Runs the real main loop until `done` holds; false after a minute.
bool runUntil(const std::function<bool()>& done);

}  // namespace shell_test
