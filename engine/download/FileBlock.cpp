#include "engine/download/FileBlock.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/front/common/Log.h"
#include "engine/front/common/Time.h"

namespace logic::download {

using core::common::File;
using core::common::Log;

FileBlock::~FileBlock() {
    file_.close();
}

bool FileBlock::open(const std::string& filePath) {
    if (file_.isOpen())
        file_.close();
    if (!File::exists(filePath)) {
        File create;
        if (!create.open(filePath, File::ModeWrite | File::ModeBinary)) {
            Log::error("logic::download::FileBlock(%d)::Create file(%s) failed (%u:%s)", __LINE__,
                       filePath.c_str(), errno, std::strerror(errno));
            return false;
        }
        create.close();
    }
    if (!file_.open(filePath, File::ModeRead | File::ModeWrite | File::ModeBinary)) {
        Log::error("logic::download::FileBlock(%d)::Open file(%s) failed, mode(0x%x) (%u:%s)", __LINE__,
                   filePath.c_str(), 0xb, errno, std::strerror(errno));
        return false;
    }
    path = filePath;
    return true;
}

bool FileBlock::close() {
    file_.close();
    size = 0;
    return true;
}

int64_t FileBlock::read(int64_t offset, char* buffer, int64_t length) {
    if (!file_.isOpen())
        return -1;
    lastAccessTime = core::common::getCurrentTime();
    int64_t available = offset < size ? size - offset : 0;
    if (buffer == nullptr)
        return available;
    if (available == 0)
        return 0;
    if (!file_.seek(offset, SEEK_SET)) {
        Log::error("logic::download::FileBlock(%d)::Seek read file(%s) to %lu failed (%u:%s)", __LINE__,
                   path.c_str(), static_cast<unsigned long>(offset), errno, std::strerror(errno));
        return -1;
    }
    std::string text;
    int64_t count = file_.read(text, std::min(length, available));
    if (count > 0)
        std::memcpy(buffer, text.data(), static_cast<size_t>(count));
    return count;
}

bool FileBlock::write(int64_t offset, const char* data, int64_t length) {
    if (!file_.isOpen() || offset < 0 || length < 0)
        return false;
    lastAccessTime = lastWriteTime = core::common::getCurrentTime();
    if (offset + length > size) {
        if (!file_.truncate(offset + length)) {
            Log::error("logic::download::FileBlock(%d)::Set write file(%s) size to %lu failed (%u:%s)",
                       __LINE__, path.c_str(), static_cast<unsigned long>(offset + length), errno,
                       std::strerror(errno));
            return false;
        }
        size = offset + length;
    }
    if (!file_.seek(offset, SEEK_SET)) {
        Log::error("logic::download::FileBlock(%d)::Seek write file(%s) to %lu failed (%u:%s)", __LINE__,
                   path.c_str(), static_cast<unsigned long>(offset), errno, std::strerror(errno));
        return false;
    }
    return file_.write(data, length, length > 0 ? length : 1) == length && file_.flush();
}

bool FileBlock::reserve(int64_t length) {
    if (!file_.isOpen())
        return false;
    lastAccessTime = lastWriteTime = core::common::getCurrentTime();
    if (size >= length)
        return true;
    if (!file_.truncate(length)) {
        Log::error("logic::download::FileBlock(%d)::Set reserve file(%s) size to %lu failed (%u:%s)",
                   __LINE__, path.c_str(), static_cast<unsigned long>(length), errno, std::strerror(errno));
        return false;
    }
    size = length;
    return true;
}

bool FileBlock::touch() {
    touchTime = core::common::getCurrentTime();
    return true;
}

bool FileBlock::remove() {
    file_.close();
    size = 0;
    if (!path.empty() && File::exists(path) && !File::remove(path)) {
        Log::error("logic::download::FileBlock(%d)::Remove file(%s) failed (%u:%s)", __LINE__, path.c_str(),
                   errno, std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace logic::download
