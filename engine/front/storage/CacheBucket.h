#pragma once
// The segment file cache: whole media segments kept as plain files in one folder across plays and engine
// restarts, so a later play of the same video takes them from disk. It bounds itself by the age of its files,
// their number and their total size.

#include <cstdint>
#include <string>
#include <vector>

namespace core::storage {

class CacheBucket {
  public:
    static constexpr int64_t kDefaultDataCapacity = 52428800;
    static constexpr int kDefaultMaxItemCount = 10000;
    static constexpr int kDefaultMaxReserveTime = 2678400;
    // Whole-file reads stop here: a segment is never this large.
    static constexpr int64_t kMaxWholeReadSize = 67108864;
    // An expiry scan looks at no more entries than this.
    static constexpr size_t kMaxScanEntries = 10000;

    explicit CacheBucket(std::string directory);
    ~CacheBucket();
    CacheBucket(const CacheBucket&) = delete;
    CacheBucket& operator=(const CacheBucket&) = delete;

    // Creates the folder and applies the limits (each replaces its default only when above 0).
    bool open(int64_t capacity, int maxCount, int maxSeconds);
    bool close();
    bool exists(const std::string& key);
    // Reads up to `size` bytes from the start of the item.
    int64_t read(const std::string& key, char* buffer, int64_t size);
    // The whole item, or -1.
    int64_t read(const std::string& key, std::string& out);
    // Replaces the item of `key`, then applies the limits, never removing this item.
    bool write(const std::string& key, const char* data, int64_t size);
    bool remove(const std::string& key);

    bool isOpened() const { return opened_; }
    int64_t totalSize() const { return totalSize_; }
    int64_t dataCapacity() const { return dataCapacity_; }
    int itemCount() const { return itemCount_; }
    int maxItemCount() const { return maxItemCount_; }
    int maxReserveTime() const { return maxReserveTime_; }
    const std::string& directory() const { return directory_; }

  private:
    struct Item {
        int64_t time;
        int64_t size;
        std::string name;
    };

    // The item's path below the folder. Keys name files in sub-folders with "/" (or "\"); a key that is
    // empty, absolute, holds an empty, "." or ".." part or a NUL byte could reach outside the folder or
    // another item, and is refused, as is any key while the cache has no folder.
    bool itemName(const std::string& key, std::string& name) const;
    std::string pathOf(const std::string& name) const { return directory_ + "/" + name; }
    // Deletes items, oldest first, until the age, count and size limits hold; returns how many went.
    int removeExpired(const std::string& currentName);
    // Collects the files below `folder` (relative, empty for the top), sub-folders included, while
    // `budget` lasts; folders left empty are removed.
    void collectItems(const std::string& folder, int depth, size_t& budget, std::vector<Item>& items);
    // Removes the folders between an item's file and the top folder that its deletion left empty.
    void removeEmptyFolders(const std::string& name);

    bool opened_ = false;
    int64_t totalSize_ = 0;
    int64_t dataCapacity_ = kDefaultDataCapacity;
    int itemCount_ = 0;
    int maxItemCount_ = kDefaultMaxItemCount;
    int maxReserveTime_ = kDefaultMaxReserveTime;
    std::string directory_;
};

}  // namespace core::storage
