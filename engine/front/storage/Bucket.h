#pragma once
// The keyed store that channels keep segment data in, written piece by piece at byte offsets: the interface
// shared by the memory bucket, the disk bucket and the download manager's file bucket.

#include <cstdint>
#include <memory>
#include <string>

namespace core::storage {

class Bucket : public std::enable_shared_from_this<Bucket> {
  public:
    // The least capacity a bucket is given, whatever it is asked for.
    static constexpr int64_t kMinimumCapacity = 31457280;
    static constexpr int64_t kDefaultCapacityCeiling = 1048576000;
    static constexpr int kDefaultMaxReservedBlocks = 500;

    explicit Bucket(std::string name);
    virtual ~Bucket();
    Bucket(const Bucket&) = delete;
    Bucket& operator=(const Bucket&) = delete;

    // Counts the blocks whose key contains `pattern` (empty matches all) and whose last "/"-separated part is
    // a number below `limit`.
    virtual int countBlocksBelow(const std::string& pattern, int limit);
    virtual bool open() = 0;
    virtual bool close() = 0;
    virtual bool exists(const std::string& key) = 0;
    virtual bool isMarked(const std::string& key) = 0;
    // Everything from `offset` to the end of the block; -1 when the key is absent.
    int64_t read(const std::string& key, int64_t offset, std::string& out);
    // At most `length` bytes from `offset` into `out`, which is sized to what was read (emptied when
    // the key is absent: -1).
    virtual int64_t readRange(const std::string& key, int64_t offset, int64_t length, std::string& out);
    // Copies at most `length` bytes from `offset`; with a null buffer, tells how many bytes lie past
    // `offset`. -1 when the key is absent.
    virtual int64_t read(const std::string& key, int64_t offset, char* buffer, int64_t length) = 0;
    virtual bool write(const std::string& key, int64_t offset, const char* data, int64_t length) = 0;
    // Grows the block of `key` (created when absent) to at least `size` bytes of zeros.
    virtual bool reserve(const std::string& key, int64_t size) = 0;
    virtual bool mark(const std::string& key, bool flag) = 0;
    virtual bool remove(const std::string& key) = 0;
    // Removes every block whose key is `prefix` followed by digits alone, in one walk over those keys
    // (a channel's segments); how many went, or -1 when this bucket does not keep its keys in order, and
    // the caller removes them one by one.
    virtual int64_t removeNumbered(const std::string& prefix);

    // Sets `dataCapacity`, kept between kMinimumCapacity and `capacityCeiling`; returns the previous value.
    int64_t setCapacity(int64_t capacity);

    const std::string& name() const { return name_; }
    bool isOpened() const { return opened_; }
    int64_t dataSize() const { return dataSize_; }
    int64_t dataCapacity() const { return dataCapacity_; }
    int64_t capacityCeiling() const { return capacityCeiling_; }
    int maxReservedBlocks() const { return maxReservedBlocks_; }
    // The most one block may grow to. Block sizes come from remote playlists and servers, so a block is
    // never let past what the whole bucket may be given, nor past the default ceiling.
    int64_t maxBlockSize() const;

  protected:
    static bool isCountedBelow(const std::string& key, const std::string& pattern, int limit);
    // How many keys of `blocks` contain `pattern` and end in a number below `limit`.
    template <typename BlockMap>
    static int countKeysBelow(const BlockMap& blocks, const std::string& pattern, int limit) {
        int count = 0;
        for (const auto& entry : blocks) {
            if (isCountedBelow(entry.first, pattern, limit)) {
                ++count;
            }
        }
        return count;
    }
    // The end (offset + length) of a write or reserve when it is acceptable: no negative figure, no
    // overflow, no growth past maxBlockSize(); -1 otherwise.
    int64_t acceptedEnd(int64_t offset, int64_t length) const;

    std::string name_;
    bool opened_ = false;
    int64_t dataSize_ = 0;
    int64_t dataCapacity_ = kMinimumCapacity;
    int64_t capacityCeiling_ = kDefaultCapacityCeiling;
    int maxReservedBlocks_ = kDefaultMaxReservedBlocks;
};

}  // namespace core::storage
