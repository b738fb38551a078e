/*
 * Answers a read in three layers: zeros first, then what the file holds, then the pending writes,
 * so bytes still queued for the disk read as if they were already there.
 */
#include "engine/download/FileBlock.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/front/common/Log.h"

namespace logic::download {

using core::common::Log;

int64_t FileBlock::read(int64_t offset, char* buffer, int64_t length) const {
    // A negative offset, or one at or past size, has nothing available, so the read gives 0 and
    // not an error.
    const int64_t available = offset >= 0 && offset < size ? size - offset : 0;
    if (buffer == nullptr)
        return available;
    const int64_t count = std::min(std::max<int64_t>(length, 0), available);
    if (count == 0)
        return 0;
    std::memset(buffer, 0, static_cast<size_t>(count));
    // A file the writer has not made yet holds nothing so far.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) {
        Log::error("logic::download::FileBlock(%d)::Open file(%s) to read failed (%u:%s)", __LINE__,
                   path.c_str(), errno, std::strerror(errno));
        return -1;
    }
    int64_t done = 0;
    // Where the file ends early, the rest of the buffer keeps its zeros.
    while (fd >= 0 && done < count) {
        ssize_t got = ::pread(fd, buffer + done, static_cast<size_t>(count - done), offset + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    if (fd >= 0)
        ::close(fd);
    // Each write is clipped to the range read: for offset 100 and count 50, a write of 100 bytes
    // at 120 gives from 120 and to 150, so 30 bytes land at buffer + 20.
    for (const auto& write : pending) {
        const int64_t from = std::max(offset, write.offset);
        const int64_t to = std::min(offset + count, write.offset + static_cast<int64_t>(write.data->size()));
        if (from < to)
            std::memcpy(buffer + (from - offset), write.data->data() + (from - write.offset),
                        static_cast<size_t>(to - from));
    }
    return count;
}

}  // namespace logic::download
