#pragma once
// One segment of the disk bucket: a ".block" file holding the segment's raw bytes at their offsets, with
// the times that eviction goes by.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/front/common/File.h"

namespace core::storage {

class DiskBlock {
  public:
    DiskBlock();
    ~DiskBlock();
    DiskBlock(const DiskBlock&) = delete;
    DiskBlock& operator=(const DiskBlock&) = delete;

    // Opens the block file at `path` for reading and writing, creating it (and its folder) when missing.
    bool open(const std::string& path);
    // As the bucket's read: a null buffer tells how many bytes lie past `offset`.
    int64_t read(int64_t offset, char* buffer, int64_t length);
    bool write(int64_t offset, const char* data, int64_t length);
    bool reserve(int64_t length);
    bool close();
    // Closes the block and deletes its file.
    bool remove();

    bool marked() const { return marked_; }
    int64_t lastAccessTime() const { return lastAccessTime_; }
    int64_t lastWriteTime() const { return lastWriteTime_; }
    int64_t markTime() const { return markTime_; }
    void setMarkTime(int64_t time) { markTime_ = time; }
    int64_t size() const { return size_; }
    const std::string& path() const { return path_; }

  private:
    bool marked_ = false;
    int64_t lastAccessTime_ = 0;
    int64_t lastWriteTime_ = 0;
    int64_t markTime_ = 0;
    int64_t size_ = 0;
    std::string path_;
    core::common::File file_;
};

}  // namespace core::storage
