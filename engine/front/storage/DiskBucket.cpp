#include "engine/front/storage/DiskBucket.h"

#include <utility>

#include "engine/front/common/DeviceInfo.h"
#include "engine/front/common/File.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/SystemUtils.h"
#include "engine/front/common/Time.h"

namespace core::storage {

namespace {
constexpr int kOpenRetryEvictions = 10;
// Names longer than this are cut into nested folders, so that no key is refused for its length alone.
constexpr size_t kMaxNamePart = 200;

bool needsEscape(unsigned char c) {
    switch (c) {
        case '/':
        case '\\':
        case ':':
        case ';':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
        case '&':
        case '-':
        case 0x7f:
            return true;
        default:
            return c < 0x20;
    }
}

std::string normalizedDirectory(std::string directory) {
    core::common::File::normalizePath(directory);
    while (directory.size() > 1 && directory.back() == '/') {
        directory.pop_back();
    }
    return directory;
}

unsigned lastError() {
    return static_cast<unsigned>(core::common::getLastError());
}
std::string lastErrorText() {
    return core::common::getErrorString(-1);
}
}  // namespace

DiskBucket::DiskBucket(std::string directory)
    : Bucket("disk"), directory_(normalizedDirectory(std::move(directory))) {
    maxReservedBlocks_ = kDiskMaxReservedBlocks;
}

DiskBucket::~DiskBucket() {
    close();
}

std::string DiskBucket::blockFileName(const std::string& key) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string name;
    name.reserve(key.size() + 6);
    for (char ch : key) {
        auto c = static_cast<unsigned char>(ch);
        if (needsEscape(c)) {
            name += '-';
            name += kHex[c >> 4];
            name += kHex[c & 0x0f];
        } else {
            name += ch;
        }
    }
    std::string path;
    while (name.size() > kMaxNamePart) {
        path += name.substr(0, kMaxNamePart);
        path += '/';
        name.erase(0, kMaxNamePart);
    }
    return path + name + ".block";
}

int DiskBucket::countBlocksBelow(const std::string& pattern, int limit) {
    return countKeysBelow(blocks_, pattern, limit);
}

bool DiskBucket::open() {
    if (opened_ || directory_.empty()) {
        return true;
    }
    if (!core::common::File::createDirectories(directory_, 0, true)) {
        core::common::Log::error(
            "core::storage::DiskBucket(%d)::Open to create block directory(%s) failed (%u:%s)", __LINE__,
            directory_.c_str(), lastError(), lastErrorText().c_str());
        return false;
    }
    core::common::DiskSpace space;
    core::common::getDiskSpace(directory_, space);
    int64_t share = static_cast<int64_t>(space.availableBytes) / 5;
    dataCapacity_ = capacityCeiling_ = share;
    if (share < kMinimumCapacity) {
        dataCapacity_ = capacityCeiling_ = kMinimumCapacity;
    } else if (share > kDefaultCapacityCeiling) {
        dataCapacity_ = kDefaultCapacityCeiling;
    }
    dataSize_ = 0;
    opened_ = true;
    core::common::Log::info(
        "core::storage::DiskBucket(%d)::Open block path(%s) successfully, data capacity(%ld bytes)", __LINE__,
        directory_.c_str(), (long)dataCapacity_);
    return true;
}

bool DiskBucket::close() {
    opened_ = false;
    if (blocks_.empty() && directory_.empty()) {
        return true;
    }
    core::common::Log::info("core::storage::DiskBucket(%d)::Closing....", __LINE__);
    for (auto& entry : blocks_) {
        if (entry.second) {
            entry.second->close();
        }
    }
    blocks_.clear();
    dataSize_ = 0;
    if (!directory_.empty()) {
        core::common::File::removeDirectory(directory_, true);
        directory_.clear();
    }
    core::common::Log::info("core::storage::DiskBucket(%d)::Closed", __LINE__);
    return true;
}

bool DiskBucket::exists(const std::string& key) {
    auto it = blocks_.find(key);
    return it != blocks_.end() && it->second != nullptr;
}

bool DiskBucket::isMarked(const std::string& key) {
    auto it = blocks_.find(key);
    return it != blocks_.end() && it->second && it->second->marked();
}

int64_t DiskBucket::read(const std::string& key, int64_t offset, char* buffer, int64_t length) {
    auto it = blocks_.find(key);
    if (it == blocks_.end() || !it->second) {
        return -1;
    }
    return it->second->read(offset, buffer, length);
}

bool DiskBucket::write(const std::string& key, int64_t offset, const char* data, int64_t length) {
    if (acceptedEnd(offset, length) < 0 || (data == nullptr && length > 0)) {
        core::common::Log::error(
            "core::storage::DiskBucket(%d)::Refuse to write block(%s) at %ld, %ld bytes, block limit(%ld "
            "bytes)",
            __LINE__, key.c_str(), (long)offset, (long)length, (long)maxBlockSize());
        return false;
    }
    while (dataCapacity_ < dataSize_ + length) {
        if (evictOne(key) == 0) {
            break;
        }
    }
    auto entry = acquireBlock(key, true);
    if (entry == blocks_.end()) {
        clearOverflowBlocks(key);
        return false;
    }
    DiskBlock& block = *entry->second;
    int64_t before = block.size();
    bool written = block.write(offset, data, length);
    dataSize_ += block.size() - before;
    if (!written) {
        clearOverflowBlocks(key);
        return false;
    }
    return true;
}

bool DiskBucket::reserve(const std::string& key, int64_t size) {
    if (acceptedEnd(0, size) < 0) {
        core::common::Log::error(
            "core::storage::DiskBucket(%d)::Refuse to reserve block(%s) of %ld bytes, block limit(%ld bytes)",
            __LINE__, key.c_str(), (long)size, (long)maxBlockSize());
        return false;
    }
    auto entry = acquireBlock(key, false);
    if (entry == blocks_.end()) {
        return false;
    }
    DiskBlock& block = *entry->second;
    int64_t before = block.size();
    bool reserved = block.reserve(size);
    dataSize_ += block.size() - before;
    return reserved;
}

bool DiskBucket::mark(const std::string& key, bool) {
    auto it = blocks_.find(key);
    if (it == blocks_.end() || !it->second) {
        return false;
    }
    it->second->setMarkTime(core::common::getCurrentTime());
    return true;
}

bool DiskBucket::remove(const std::string& key) {
    auto it = blocks_.find(key);
    if (it == blocks_.end()) {
        return false;
    }
    if (it->second) {
        dataSize_ -= it->second->size();
        it->second->remove();
    }
    blocks_.erase(it);
    return true;
}

DiskBucket::BlockMap::iterator DiskBucket::acquireBlock(const std::string& key, bool retryAfterEviction) {
    auto entry = blocks_.try_emplace(key).first;
    if (entry->second) {
        return entry;
    }
    if (openBlock(entry)) {
        return entry;
    }
    if (retryAfterEviction) {
        for (int i = 0; i < kOpenRetryEvictions; ++i) {
            evictOne(key);
        }
        if (openBlock(entry)) {
            return entry;
        }
    }
    // An entry without a block would still count against the reserved blocks and push out good ones.
    blocks_.erase(entry);
    return blocks_.end();
}

bool DiskBucket::openBlock(BlockMap::iterator entry) {
    if (!opened_) {
        return false;
    }
    while (static_cast<size_t>(maxReservedBlocks_) < blocks_.size()) {
        if (evictOne(entry->first) == 0) {
            break;
        }
    }
    auto block = std::make_shared<DiskBlock>();
    if (!block->open(directory_ + "/" + blockFileName(entry->first))) {
        core::common::Log::error("core::storage::DiskBucket(%d)::Open bucket to reserve failed, object(%s)",
                                 __LINE__, entry->first.c_str());
        return false;
    }
    entry->second = std::move(block);
    return true;
}

void DiskBucket::clearOverflowBlocks(const std::string& currentKey) {
    core::common::Log::info(
        "core::storage::DiskBucket(%d)::Start to clear overflow blocks, max reserved(%d), current(%s)...",
        __LINE__, maxReservedBlocks_, currentKey.c_str());
    int removed = 0;
    while (static_cast<size_t>(maxReservedBlocks_) < blocks_.size()) {
        if (evictOne(currentKey) == 0) {
            break;
        }
        ++removed;
    }
    core::common::Log::info(
        "core::storage::DiskBucket(%d)::Clear completed, removed %d non-urgent blocks, current(%s)", __LINE__,
        removed, currentKey.c_str());
}

int DiskBucket::evictOne(const std::string& currentKey) {
    auto oldest = blocks_.end();
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
        if (it->second && it->first != currentKey &&
            (oldest == blocks_.end() || it->second->lastWriteTime() < oldest->second->lastWriteTime())) {
            oldest = it;
        }
    }
    if (oldest == blocks_.end()) {
        return 0;
    }
    DiskBlock& block = *oldest->second;
    core::common::Log::info("core::storage::DiskBucket(%d)::Clear expire block(%s), size(%d), last write(%s)",
                            __LINE__, oldest->first.c_str(), (int)block.size(),
                            core::common::formatTimestamp(block.lastWriteTime(), false).c_str());
    dataSize_ -= block.size();
    block.remove();
    blocks_.erase(oldest);
    return 1;
}

}  // namespace core::storage
