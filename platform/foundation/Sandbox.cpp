/*
 * Each accessor works out the home folder from the environment, adds its subfolder and creates the
 * missing folders before returning the path.
 */
#include "platform/foundation/Sandbox.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {
std::string ensure(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // The path is returned even when creation failed; the error is not reported.
    return path.string();
}

std::filesystem::path home() {
    // An empty variable counts as unset, here and for HOME, which falls back to /tmp.
    if (const char* set = std::getenv("PALVUE_HOME"); set && *set) {
        return set;
    }
    const char* user = std::getenv("HOME");
    return std::filesystem::path(user && *user ? user : "/tmp") / ".palvue";
}
}  // namespace

std::string Sandbox::homeDirectory() {
    return ensure(home());
}

std::string Sandbox::documentsDirectory() {
    return ensure(home() / "Documents");
}

std::string Sandbox::libraryDirectory() {
    return ensure(home() / "Library");
}

std::string Sandbox::cachesDirectory() {
    return ensure(home() / "Library" / "Caches");
}

std::string Sandbox::preferencesDirectory() {
    return ensure(home() / "Library" / "Preferences");
}

std::string Sandbox::temporaryDirectory() {
    return ensure(home() / "tmp");
}
