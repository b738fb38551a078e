#include "engine/front/common/DeviceInfo.h"

#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/front/common/ProcFile.h"

namespace core::common {

namespace {

// The value in bytes of a "Name:   123 kB" line of /proc/meminfo; -1 when missing.
int64_t meminfoBytes(const std::string& text, const char* name) {
    const std::string key = std::string(name) + ":";
    size_t at = 0;
    while ((at = text.find(key, at)) != std::string::npos && at != 0 && text[at - 1] != '\n') {
        at += key.size();
    }
    if (at == std::string::npos) {
        return -1;
    }
    return std::strtoll(text.c_str() + at + key.size(), nullptr, 10) * 1024;
}

}  // namespace

bool getMemoryInfo(MemoryInfo& info) {
    std::string text;
    if (readProcFile("/proc/meminfo", text)) {
        int64_t total = meminfoBytes(text, "MemTotal");
        int64_t free = meminfoBytes(text, "MemFree");
        int64_t available = meminfoBytes(text, "MemAvailable");
        if (total > 0 && free >= 0) {
            info.totalBytes = total;
            info.freeBytes = free;
            info.buffersBytes = std::max<int64_t>(meminfoBytes(text, "Buffers"), 0);
            info.cachedBytes = std::max<int64_t>(meminfoBytes(text, "Cached"), 0);
            // Kernels before 3.14 have no MemAvailable; free plus page cache is its old estimate.
            info.availableBytes = available >= 0 ? available : free + info.buffersBytes + info.cachedBytes;
        }
    }
    if (info.totalBytes > 0 && info.availableBytes < info.totalBytes) {
        info.usagePercent =
            static_cast<double>(info.totalBytes - info.availableBytes) * 100.0 / info.totalBytes;
    }
    return true;
}

bool getDiskSpace(const std::string& path, DiskSpace& space) {
    struct statvfs fs;
    if (::statvfs(path.c_str(), &fs) != 0) {
        return false;
    }
    const int64_t blockSize = static_cast<int64_t>(fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize);
    space.totalBytes = static_cast<int64_t>(fs.f_blocks) * blockSize;
    space.freeBytes = static_cast<int64_t>(fs.f_bfree) * blockSize;
    space.availableBytes = static_cast<int64_t>(fs.f_bavail) * blockSize;
    if (space.freeBytes < space.totalBytes) {
        space.usedPercent =
            static_cast<double>(space.totalBytes - space.freeBytes) * 100.0 / space.totalBytes;
    }
    return true;
}

std::string getHostName() {
    char name[129] = {};
    if (::gethostname(name, 128) != 0) {
        return {};
    }
    return std::string(name, ::strnlen(name, 128));
}

int64_t getBootTime() {
    // CLOCK_BOOTTIME keeps counting while the device sleeps, so the difference is the real boot moment.
    struct timespec now;
    struct timespec sinceBoot;
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0) {
        return 0;
    }
    int64_t bootNs = (static_cast<int64_t>(now.tv_sec) - sinceBoot.tv_sec) * 1000000000LL +
                     (static_cast<int64_t>(now.tv_nsec) - sinceBoot.tv_nsec);
    return bootNs > 0 ? bootNs / 1000000000LL : 0;
}

bool getSystemInfo(SystemInfo& info) {
    info = SystemInfo();
    return true;
}

}  // namespace core::common
