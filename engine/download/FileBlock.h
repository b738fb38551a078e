#pragma once
// One segment file of an HLS download, written at byte offsets in any order. Opening does not read
// the file's length: the size grows only with reserve and write.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/front/common/File.h"

namespace logic::download {

class FileBlock : public std::enable_shared_from_this<FileBlock> {
  public:
    ~FileBlock();

    bool open(const std::string& path);
    bool close();
    // Bytes copied; with a null buffer, the bytes available past `offset`; -1 when not open.
    int64_t read(int64_t offset, char* buffer, int64_t length);
    bool write(int64_t offset, const char* data, int64_t length);
    bool reserve(int64_t length);
    bool touch();
    bool remove();

    bool complete = false;
    int64_t lastAccessTime = 0;
    int64_t lastWriteTime = 0;
    int64_t touchTime = 0;
    int64_t size = 0;
    std::string path;

  private:
    core::common::File file_;
};

}  // namespace logic::download
