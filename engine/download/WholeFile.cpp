#include "engine/download/WholeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/front/common/Log.h"

namespace logic::download {

using core::common::Log;

bool writeWholeFile(const std::string& path, const std::string& text) {
    std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::error("logic::download::writeWholeFile(%d)::Open file(%s) to write failed (%u:%s)", __LINE__,
                   temporary.c_str(), errno, std::strerror(errno));
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        ssize_t count = ::write(fd, text.data() + done, std::min<size_t>(text.size() - done, 10240));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        done += static_cast<size_t>(count);
    }
    bool ok = done == text.size() && ::fsync(fd) == 0;
    int savedErrno = errno;
    ::close(fd);
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        Log::error("logic::download::writeWholeFile(%d)::Write %d bytes to file(%s) failed (%u:%s)", __LINE__,
                   static_cast<int>(text.size()), path.c_str(), ok ? errno : savedErrno,
                   std::strerror(ok ? errno : savedErrno));
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

int writeAllAt(int fd, int64_t offset, const std::string& data, const char* owner, const std::string& path) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t count = ::pwrite(fd, data.data() + done, data.size() - done,
                                 static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            const int error = count < 0 ? errno : ENOSPC;
            Log::error("logic::download::%s(%d)::Write %d bytes to file(%s) at %ld failed (%u:%s)", owner,
                       __LINE__, static_cast<int>(data.size()), path.c_str(), static_cast<long>(offset),
                       error, std::strerror(error));
            return error;
        }
        done += static_cast<size_t>(count);
    }
    return 0;
}

}  // namespace logic::download
