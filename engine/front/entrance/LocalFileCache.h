// Contents of small local files recently served, shared with the connections that send them, so a
// segment asked for again is neither read nor copied. Bounded in bytes; an entry is only used while
// the file's identity, size and change times are those it was read with. A file changed within the
// last seconds is not kept: file times tick coarsely, so a rewrite that soon could leave them unchanged.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <ctime>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace core::entrance {

class LocalFileCache {
  public:
    static constexpr time_t kSettleSeconds = 2;

    LocalFileCache(size_t maxEntryBytes, size_t maxTotalBytes)
        : maxEntryBytes_(maxEntryBytes), maxTotalBytes_(maxTotalBytes) {}

    // The contents kept for a path when the file still is what `info` (a fresh stat of it) says.
    std::shared_ptr<const std::string> find(const std::string& path, const struct stat& info);
    // Keeps contents read from a file described by `info` (a stat taken before reading it); a file too
    // large or changed too recently is not kept.
    void store(const std::string& path, const struct stat& info, std::shared_ptr<const std::string> contents);

    size_t totalBytes() const { return totalBytes_; }

  private:
    struct Entry {
        std::string path;
        dev_t device;
        ino_t inode;
        off_t size;
        struct timespec modified;
        struct timespec changed;
        std::shared_ptr<const std::string> contents;
    };
    static bool matches(const Entry& entry, const struct stat& info);
    void drop(std::list<Entry>::iterator entry);

    size_t maxEntryBytes_;
    size_t maxTotalBytes_;
    size_t totalBytes_ = 0;
    // Most recently used first.
    std::list<Entry> entries_;
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace core::entrance
