#pragma once
// Device-wide figures the state replies and the storage report: memory, disk space, host name and boot
// time.

#include <cstdint>
#include <string>

namespace core::common {

struct MemoryInfo {
    int64_t totalBytes = 0;
    int64_t freeBytes = 0;
    int64_t buffersBytes = 0;
    int64_t cachedBytes = 0;
    int64_t availableBytes = 0;
    double usagePercent = 0;
};

struct DiskSpace {
    int64_t totalBytes = 0;
    int64_t freeBytes = 0;
    int64_t availableBytes = 0;  // what an unprivileged process may still use
    double usedPercent = 0;
};

// A platform record of the environment report; this platform has nothing to put in it.
struct SystemInfo {
    std::string text;
    uint64_t value = 0;
    int count = 0;
};

// Always true; when the counts cannot be read the previous byte figures stay and only the percentage
// is recomputed from them.
bool getMemoryInfo(MemoryInfo& info);
// False when the file system of `path` cannot be examined.
bool getDiskSpace(const std::string& path, DiskSpace& space);
// The host name (at most 128 bytes); empty when unavailable.
std::string getHostName();
// Kernel boot time in seconds since 1970; 0 when unavailable.
int64_t getBootTime();
// Clears the record and returns true.
bool getSystemInfo(SystemInfo& info);

}  // namespace core::common
