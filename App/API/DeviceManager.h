#pragma once
// Free and total space of the file system that holds the app's data, for the download screens.

#include <cstdint>
#include <string>

class DeviceManager {
  public:
    // Block size times free blocks (including those reserved for the superuser); -1 when it cannot be read.
    static std::int64_t freeSpace();
    // Block size times total blocks; -1 when it cannot be read.
    static std::int64_t totalSpace();

    static std::int64_t freeSpaceAtPath(const std::string& path);
    static std::int64_t totalSpaceAtPath(const std::string& path);
};
