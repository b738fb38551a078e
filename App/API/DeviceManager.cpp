#include "App/API/DeviceManager.h"

#include <sys/statvfs.h>

#include "platform/foundation/Sandbox.h"

std::int64_t DeviceManager::freeSpaceAtPath(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(info.f_frsize) * static_cast<std::int64_t>(info.f_bfree);
}

std::int64_t DeviceManager::totalSpaceAtPath(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) {
        return -1;
    }
    return static_cast<std::int64_t>(info.f_frsize) * static_cast<std::int64_t>(info.f_blocks);
}

// The phone asks about "/private/var"; here the app's data lives under its home folder.
std::int64_t DeviceManager::freeSpace() {
    return freeSpaceAtPath(Sandbox::homeDirectory());
}

std::int64_t DeviceManager::totalSpace() {
    return totalSpaceAtPath(Sandbox::homeDirectory());
}
