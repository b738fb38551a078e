#include "engine/download/FileBucket.h"

#include <cerrno>
#include <cstring>

#include "engine/download/FileBlock.h"
#include "engine/front/common/File.h"
#include "engine/front/common/Log.h"

namespace logic::download {

using core::common::File;
using core::common::Log;

FileBucket::FileBucket() : core::storage::Bucket("file") {
    maxReservedBlocks_ = kOpenBlocks;
}

FileBucket::~FileBucket() {
    FileBucket::close();
}

void FileBucket::setup(int64_t expectedSize, const std::string& displayPath, const std::string& directory) {
    expectedSize_ = expectedSize;
    displayPath_ = displayPath;
    directory_ = directory;
}

bool FileBucket::open() {
    close();
    if (directory_.empty() ||
        (!File::exists(directory_) && !File::createDirectories(directory_, 0755, true))) {
        Log::error("logic::download::FileBucket(%d)::Open to create block directory(%s) failed (%u:%s)",
                   __LINE__, directory_.c_str(), errno, std::strerror(errno));
        return false;
    }
    opened_ = true;
    Log::info("logic::download::FileBucket(%d)::Open file(%s) successfully", __LINE__, displayPath_.c_str());
    return true;
}

bool FileBucket::close() {
    opened_ = false;
    for (auto& [key, entry] : blocks_) {
        if (entry)
            entry->close();
    }
    blocks_.clear();
    return true;
}

std::string FileBucket::pathOf(const std::string& key) const {
    size_t slash = key.rfind('/');
    std::string name = slash == std::string::npos || slash + 1 == key.size() ? key : key.substr(slash + 1);
    return directory_ + "/" + name + ".ts";
}

std::shared_ptr<FileBlock> FileBucket::block(const std::string& key, bool mustExist) {
    auto found = blocks_.find(key);
    if (found != blocks_.end() && found->second)
        return found->second;
    if (!opened_)
        return nullptr;
    std::string path = pathOf(key);
    if (mustExist && !File::exists(path))
        return nullptr;
    blocks_[key];
    while (blocks_.size() > static_cast<size_t>(maxReservedBlocks_) && closeExpired(key) == 1) {
    }
    auto made = std::make_shared<FileBlock>();
    blocks_[key] = made;
    if (!made->open(path)) {
        Log::error("logic::download::FileBucket(%d)::Open bucket to reserve failed, object(%s)", __LINE__,
                   key.c_str());
        return nullptr;
    }
    return made;
}

bool FileBucket::exists(const std::string& key) {
    return block(key, true) != nullptr;
}

bool FileBucket::isMarked(const std::string& key) {
    auto found = block(key, true);
    return found && found->complete;
}

int64_t FileBucket::read(const std::string& key, int64_t offset, char* buffer, int64_t length) {
    auto found = block(key, true);
    return found ? found->read(offset, buffer, length) : -1;
}

bool FileBucket::write(const std::string& key, int64_t offset, const char* data, int64_t length) {
    auto found = block(key, false);
    if (!found)
        return false;
    int64_t before = found->size;
    bool written = found->write(offset, data, length);
    const int error = errno;
    dataSize_ += found->size - before;
    if (!written && onWriteFailed)
        onWriteFailed(error);
    return written;
}

bool FileBucket::reserve(const std::string& key, int64_t size) {
    auto found = block(key, false);
    if (!found)
        return false;
    int64_t before = found->size;
    bool reserved = found->reserve(size);
    dataSize_ += found->size - before;
    return reserved;
}

bool FileBucket::mark(const std::string& key, bool flag) {
    auto found = blocks_.find(key);
    if (found == blocks_.end() || !found->second)
        return false;
    found->second->complete = flag;
    found->second->touch();
    return true;
}

bool FileBucket::remove(const std::string& key) {
    auto found = blocks_.find(key);
    if (found == blocks_.end())
        return false;
    if (found->second) {
        dataSize_ -= found->second->size;
        found->second->remove();
    }
    blocks_.erase(found);
    return true;
}

int FileBucket::closeExpired(const std::string& key) {
    auto oldest = blocks_.end();
    for (auto entry = blocks_.begin(); entry != blocks_.end();) {
        if (entry->first == key) {
            ++entry;
            continue;
        }
        if (!entry->second) {
            entry = blocks_.erase(entry);
            continue;
        }
        if (oldest == blocks_.end() || entry->second->lastWriteTime < oldest->second->lastWriteTime)
            oldest = entry;
        ++entry;
    }
    if (oldest == blocks_.end())
        return 0;
    Log::info("core::storage::FileBucket(%d)::Close expire block(%s), size(%d)", __LINE__,
              oldest->first.c_str(), static_cast<int>(oldest->second->size));
    oldest->second->close();
    blocks_.erase(oldest);
    return 1;
}

void FileBucket::closeObject(const std::string& key) {
    auto found = blocks_.find(key);
    if (found == blocks_.end())
        return;
    if (found->second)
        found->second->close();
    blocks_.erase(found);
}

}  // namespace logic::download
