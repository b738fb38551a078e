#pragma once
// A file object over standard I/O with the engine's mode flags and optional whole-file lock, plus
// the static path operations every engine component uses. Failures return false (or 0 / -1) and
// leave the reason in errno: ENOENT when no file is open, EEXIST when one already is.

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "engine/front/common/FileInfo.h"

namespace core::common {

class File {
  public:
    enum Mode : int {
        ModeRead = 1,
        ModeWrite = 2,
        ModeText = 4,
        ModeBinary = 8,
        ModeLock = 16,
    };
    // Length of a lock that reaches the end of the file.
    static constexpr uint64_t kLockToEnd = 4294967295u;

    File() = default;
    virtual ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool open(const std::string& path, int mode);
    bool close();
    bool isOpen() const { return stream_ != nullptr; }
    const std::string& getPath() const { return path_; }

    size_t readBlock(void* buffer, size_t itemSize, size_t count);
    size_t writeBlock(const void* data, size_t itemSize, size_t count);
    // Appends up to `length` bytes to `text`; returns the bytes read.
    int64_t read(std::string& text, int64_t length);
    int64_t write(const void* data, int64_t length, int64_t chunkSize = 8192);
    // One line of at most length - 1 bytes, line end included; false and empty at end of file.
    bool readLine(std::string& text, int length);
    // Origin 0 start, 1 current, 2 end; anything else counts as 0.
    bool seek(int64_t offset, int origin);
    int64_t tell();
    int64_t getSize();
    bool truncate(int64_t length);
    bool flush();
    bool lock(int64_t offset, uint64_t length, bool nonBlocking);
    bool unlock(int64_t offset, uint64_t length);

    static size_t normalizePath(std::string& path);
    static bool exists(const std::string& path);
    static std::string getDirectory(const std::string& path);
    static std::string getFileName(const std::string& path);
    static std::string getExtension(const std::string& path);
    // Mode 0 means 0755.
    static bool createDirectories(const std::string& path, int mode = 0, bool recursive = true);
    static bool rename(const std::string& from, const std::string& to, bool replace = false);
    static bool remove(const std::string& path);
    static bool copy(const std::string& from, const std::string& to, bool overwrite = false);
    // Entry names (without "." and "..") in byte order; `maxEntries` 0 means no limit.
    static bool listDirectory(const std::string& path, std::map<std::string, FileInfo>& entries,
                              bool withInfo = false, size_t maxEntries = 0);
    static bool removeDirectory(const std::string& path, bool recursive = false);
    static FileInfo getInfo(const std::string& path);
    static bool getInfo(const std::string& path, FileInfo& info);
    // Replaces / \ : ; * ? " < > | & by `replacement`; returns how many were replaced.
    static size_t sanitizeName(std::string& name, const std::string& replacement);
    static std::string sanitizedName(const std::string& name, const std::string& replacement);

    static const std::string separator;

  private:
    bool lockRange(int64_t offset, uint64_t length, int command, short type);

    FILE* stream_ = nullptr;
    int mode_ = 0;
    std::string path_;
};

}  // namespace core::common
