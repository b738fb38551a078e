#include "engine/front/common/ProcFile.h"

#include <fcntl.h>
#include <unistd.h>

namespace core::common {

bool readProcFile(const std::string& path, std::string& text) {
    text.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof(buffer))) > 0) {
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return n == 0;
}

}  // namespace core::common
