#pragma once
// What the engine knows of a path: directory flag, times in seconds and size (-1 when unknown).

#include <cstdint>

namespace core::common {

struct FileInfo {
    bool isDirectory = false;
    int64_t changeTime = 0;
    int64_t modifyTime = 0;
    int64_t accessTime = 0;
    int64_t size = -1;
};

}  // namespace core::common
