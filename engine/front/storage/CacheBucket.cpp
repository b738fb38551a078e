#include "engine/front/storage/CacheBucket.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <utility>

#include "engine/front/common/File.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/SystemUtils.h"
#include "engine/front/common/Time.h"

namespace core::storage {

namespace {
constexpr int kReadBinary = 9;
constexpr int kWriteBinary = 10;
// Keys nest no deeper than the expiry scan walks, so that every item counts toward the limits.
constexpr int kMaxKeyDepth = 32;
constexpr int64_t kSlowScanMicroseconds = 500000;

unsigned lastError() {
    return static_cast<unsigned>(core::common::getLastError());
}
std::string lastErrorText() {
    return core::common::getErrorString(-1);
}

std::string normalizedDirectory(std::string directory) {
    core::common::File::normalizePath(directory);
    while (directory.size() > 1 && directory.back() == '/') {
        directory.pop_back();
    }
    return directory;
}

bool isSymlink(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
}
}  // namespace

CacheBucket::CacheBucket(std::string directory) : directory_(normalizedDirectory(std::move(directory))) {}

CacheBucket::~CacheBucket() {
    close();
}

bool CacheBucket::itemName(const std::string& key, std::string& name) const {
    if (key.empty() || directory_.empty() || key.find('\0') != std::string::npos) {
        return false;
    }
    name = key;
    std::replace(name.begin(), name.end(), '\\', '/');
    int depth = 0;
    size_t start = 0;
    while (true) {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == ".." || ++depth > kMaxKeyDepth) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
        start = slash + 1;
    }
}

bool CacheBucket::open(int64_t capacity, int maxCount, int maxSeconds) {
    if (opened_ || directory_.empty()) {
        return true;
    }
    if (!core::common::File::createDirectories(directory_, 0, true)) {
        core::common::Log::error(
            "core::storage::CacheBucket(%d)::Open to create block directory(%s) failed (%u:%s)", __LINE__,
            directory_.c_str(), lastError(), lastErrorText().c_str());
        return false;
    }
    if (capacity > 0) {
        dataCapacity_ = capacity;
    }
    if (maxCount > 0) {
        maxItemCount_ = maxCount;
    }
    if (maxSeconds > 0) {
        maxReserveTime_ = maxSeconds;
    }
    removeExpired(std::string());
    opened_ = true;
    core::common::Log::info(
        "core::storage::CacheBucket(%d)::Open block path(%s) successfully, data capacity(%ld bytes), max "
        "count(%d), max time(%d sec)",
        __LINE__, directory_.c_str(), (long)dataCapacity_, maxItemCount_, maxReserveTime_);
    return true;
}

bool CacheBucket::close() {
    opened_ = false;
    core::common::Log::info("core::storage::CacheBucket(%d)::Closed", __LINE__);
    return true;
}

bool CacheBucket::exists(const std::string& key) {
    std::string name;
    if (!itemName(key, name)) {
        return false;
    }
    core::common::FileInfo info;
    return core::common::File::getInfo(pathOf(name), info) && !info.isDirectory;
}

int64_t CacheBucket::read(const std::string& key, char* buffer, int64_t size) {
    std::string name;
    if (!itemName(key, name) || size < 0 || (buffer == nullptr && size > 0)) {
        return -1;
    }
    core::common::File file;
    if (!file.open(pathOf(name), kReadBinary)) {
        return -1;
    }
    return static_cast<int64_t>(file.readBlock(buffer, 1, static_cast<size_t>(size)));
}

int64_t CacheBucket::read(const std::string& key, std::string& out) {
    std::string name;
    if (!itemName(key, name)) {
        return -1;
    }
    core::common::File file;
    if (!file.open(pathOf(name), kReadBinary)) {
        return -1;
    }
    int64_t length = file.getSize();
    if (length < 0 || length > kMaxWholeReadSize) {
        return -1;
    }
    out.resize(static_cast<size_t>(length));
    if (length > 0 && file.readBlock(out.data(), static_cast<size_t>(length), 1) != 1) {
        out.clear();
        return -1;
    }
    return length;
}

bool CacheBucket::write(const std::string& key, const char* data, int64_t size) {
    std::string name;
    if (!itemName(key, name) || size < 0 || (data == nullptr && size > 0)) {
        return false;
    }
    std::string path = pathOf(name);
    if (core::common::File::exists(path)) {
        if (!core::common::File::remove(path)) {
            core::common::Log::error("core::storage::CacheBucket(%d)::Remove exists file(%s) failed (%u:%s)",
                                     __LINE__, path.c_str(), lastError(), lastErrorText().c_str());
        }
    } else {
        std::string folder = core::common::File::getDirectory(path);
        if (!core::common::File::exists(folder) && !core::common::File::createDirectories(folder, 0, true)) {
            core::common::Log::error(
                "core::storage::CacheBucket(%d)::Create directory(%s) to write failed (%u:%s)", __LINE__,
                folder.c_str(), lastError(), lastErrorText().c_str());
        }
    }
    bool written = false;
    core::common::File file;
    if (!file.open(path, kWriteBinary)) {
        core::common::Log::error(
            "core::storage::CacheBucket(%d)::Open file(%s) to write failed, mode(0x%x) (%u:%s)", __LINE__,
            path.c_str(), kWriteBinary, lastError(), lastErrorText().c_str());
    } else {
        written = size > 0 && file.writeBlock(data, static_cast<size_t>(size), 1) == 1;
        // A file whose data did not reach the disk whole must not stand as a cached segment.
        written = file.close() && written;
        if (!written) {
            core::common::File::remove(path);
        }
    }
    removeExpired(name);
    return written;
}

bool CacheBucket::remove(const std::string& key) {
    std::string name;
    if (!itemName(key, name)) {
        return false;
    }
    std::string path = pathOf(name);
    if (!core::common::File::remove(path)) {
        core::common::Log::error("core::storage::CacheBucket(%d)::Remove file(%s) failed (%u:%s)", __LINE__,
                                 path.c_str(), lastError(), lastErrorText().c_str());
        return false;
    }
    removeEmptyFolders(name);
    return true;
}

int CacheBucket::removeExpired(const std::string& currentName) {
    // File times are wall-clock seconds; the scan's duration is measured on the clock that never jumps.
    int64_t now = core::common::getCurrentTime() / 1000000;
    int64_t start = core::common::getSystemUptime();
    totalSize_ = 0;
    itemCount_ = 0;
    std::vector<Item> items;
    size_t budget = kMaxScanEntries;
    collectItems(std::string(), 0, budget, items);
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.time < b.time; });

    int removed = 0;
    for (const Item& item : items) {
        if (item.time >= now - maxReserveTime_ && totalSize_ <= dataCapacity_ &&
            itemCount_ <= maxItemCount_) {
            break;
        }
        if (item.name == currentName) {
            continue;
        }
        std::string path = pathOf(item.name);
        if (core::common::File::remove(path)) {
            ++removed;
            removeEmptyFolders(item.name);
        } else {
            core::common::Log::error("core::storage::CacheBucket(%d)::Remove expired file(%s) failed (%u:%s)",
                                     __LINE__, path.c_str(), lastError(), lastErrorText().c_str());
        }
        --itemCount_;
        totalSize_ -= item.size;
    }
    int64_t elapsed = core::common::getSystemUptime() - start;
    if (removed > 0 || elapsed >= kSlowScanMicroseconds) {
        core::common::Log::info(
            "core::storage::CacheBucket(%d)::Removed %d expire files, now %d items, total %ld bytes, used "
            "%ldms",
            __LINE__, removed, itemCount_, (long)totalSize_, (long)(elapsed / 1000));
    }
    return removed;
}

void CacheBucket::collectItems(const std::string& folder, int depth, size_t& budget,
                               std::vector<Item>& items) {
    if (budget == 0) {
        return;
    }
    std::string path = folder.empty() ? directory_ : pathOf(folder);
    std::map<std::string, core::common::FileInfo> entries;
    if (!core::common::File::listDirectory(path, entries, true, budget)) {
        return;
    }
    budget -= std::min(budget, entries.size());
    if (entries.empty() && !folder.empty()) {
        core::common::File::removeDirectory(path, false);
        return;
    }
    for (const auto& [entryName, info] : entries) {
        std::string name = folder.empty() ? entryName : folder + "/" + entryName;
        if (info.isDirectory) {
            // A linked folder may lead anywhere on the device; only the cache's own folders are walked.
            if (depth + 1 < kMaxKeyDepth && !isSymlink(pathOf(name))) {
                collectItems(name, depth + 1, budget, items);
            }
            continue;
        }
        if (info.size < 0) {
            continue;
        }
        int64_t time = std::max({info.changeTime, info.modifyTime, info.accessTime});
        items.push_back(Item{time, info.size, name});
        ++itemCount_;
        totalSize_ += info.size;
    }
}

void CacheBucket::removeEmptyFolders(const std::string& name) {
    size_t slash = name.rfind('/');
    while (slash != std::string::npos && slash > 0) {
        if (!core::common::File::removeDirectory(pathOf(name.substr(0, slash)), false)) {
            return;
        }
        slash = name.rfind('/', slash - 1);
    }
}

}  // namespace core::storage
