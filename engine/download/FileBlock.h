#pragma once
// One segment file of an HLS download as the engine loop knows it: its size, its marks, and the writes
// handed to the disk writer and not yet done, which reads lay over what the file holds so far. The file
// itself is only ever written on the writer.

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace logic::download {

class FileBlock {
  public:
    struct Pending {
        uint64_t serial = 0;
        int64_t offset = 0;
        std::shared_ptr<const std::string> data;
    };

    explicit FileBlock(std::string filePath) : path(std::move(filePath)) {}

    // Bytes copied; with a null buffer, the bytes available past `offset`. What the file lacks of a
    // block's size (a write still on its way, a size reserved) reads as zeros.
    int64_t read(int64_t offset, char* buffer, int64_t length) const;

    bool complete = false;
    int64_t lastWriteTime = 0;
    int64_t touchTime = 0;
    int64_t size = 0;
    std::string path;
    // In the order given, so that a later write over the same bytes wins.
    std::list<Pending> pending;
};

}  // namespace logic::download
