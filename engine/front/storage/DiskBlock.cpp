#include "engine/front/storage/DiskBlock.h"

#include <algorithm>

#include "engine/front/common/Log.h"
#include "engine/front/common/SystemUtils.h"
#include "engine/front/common/Time.h"

namespace core::storage {

namespace {
constexpr int kReadWriteBinary = 11;
constexpr int kWriteBinary = 10;

unsigned lastError() {
    return static_cast<unsigned>(core::common::getLastError());
}
std::string lastErrorText() {
    return core::common::getErrorString(-1);
}
}  // namespace

DiskBlock::DiskBlock() = default;

DiskBlock::~DiskBlock() {
    close();
}

bool DiskBlock::open(const std::string& path) {
    file_.close();
    if (!core::common::File::exists(path)) {
        std::string directory = core::common::File::getDirectory(path);
        if (!directory.empty() && !core::common::File::exists(directory) &&
            !core::common::File::createDirectories(directory, 0, true)) {
            core::common::Log::error("core::storage::DiskBlock(%d)::Create directory(%s) failed (%u:%s)",
                                     __LINE__, directory.c_str(), lastError(), lastErrorText().c_str());
        }
        core::common::File creator;
        if (!creator.open(path, kWriteBinary)) {
            core::common::Log::error("core::storage::DiskBlock(%d)::Create file(%s) failed (%u:%s)", __LINE__,
                                     path.c_str(), lastError(), lastErrorText().c_str());
            return false;
        }
        creator.close();
    }
    if (!file_.open(path, kReadWriteBinary)) {
        core::common::Log::error("core::storage::DiskBlock(%d)::Open file(%s) failed, mode(0x%x) (%u:%s)",
                                 __LINE__, path.c_str(), kReadWriteBinary, lastError(),
                                 lastErrorText().c_str());
        return false;
    }
    path_ = path;
    return true;
}

int64_t DiskBlock::read(int64_t offset, char* buffer, int64_t length) {
    if (!file_.isOpen() || offset < 0 || length < 0) {
        return -1;
    }
    lastAccessTime_ = core::common::getCurrentTime();
    int64_t available = size_ > offset ? size_ - offset : 0;
    if (buffer == nullptr) {
        return available;
    }
    if (available == 0) {
        return 0;
    }
    if (!file_.seek(offset, 0)) {
        core::common::Log::error("core::storage::DiskBlock(%d)::Seek read file(%s) to %lu failed (%u:%s)",
                                 __LINE__, path_.c_str(), (unsigned long)offset, lastError(),
                                 lastErrorText().c_str());
        return -1;
    }
    return static_cast<int64_t>(file_.readBlock(buffer, 1, static_cast<size_t>(std::min(available, length))));
}

bool DiskBlock::write(int64_t offset, const char* data, int64_t length) {
    if (!file_.isOpen() || offset < 0 || length < 0) {
        return false;
    }
    lastAccessTime_ = lastWriteTime_ = core::common::getCurrentTime();
    if (offset + length > size_) {
        if (!file_.truncate(offset + length)) {
            core::common::Log::error(
                "core::storage::DiskBlock(%d)::Set write file(%s) size to %lu failed (%u:%s)", __LINE__,
                path_.c_str(), (unsigned long)(offset + length), lastError(), lastErrorText().c_str());
            return false;
        }
        size_ = offset + length;
    }
    if (!file_.seek(offset, 0)) {
        core::common::Log::error("core::storage::DiskBlock(%d)::Seek write file(%s) to %lu failed (%u:%s)",
                                 __LINE__, path_.c_str(), (unsigned long)offset, lastError(),
                                 lastErrorText().c_str());
        return false;
    }
    return length == 0 || file_.writeBlock(data, static_cast<size_t>(length), 1) == 1;
}

bool DiskBlock::reserve(int64_t length) {
    if (!file_.isOpen() || length < 0) {
        return false;
    }
    lastAccessTime_ = lastWriteTime_ = core::common::getCurrentTime();
    if (size_ >= length) {
        return true;
    }
    if (!file_.truncate(length)) {
        core::common::Log::error(
            "core::storage::DiskBlock(%d)::Set reserve file(%s) size to %lu failed (%u:%s)", __LINE__,
            path_.c_str(), (unsigned long)length, lastError(), lastErrorText().c_str());
        return false;
    }
    size_ = length;
    return true;
}

bool DiskBlock::close() {
    file_.close();
    size_ = 0;
    return true;
}

bool DiskBlock::remove() {
    close();
    if (!path_.empty() && core::common::File::exists(path_) && !core::common::File::remove(path_)) {
        core::common::Log::error("core::storage::DiskBlock(%d)::Remove file(%s) failed (%u:%s)", __LINE__,
                                 path_.c_str(), lastError(), lastErrorText().c_str());
        return false;
    }
    return true;
}

}  // namespace core::storage
