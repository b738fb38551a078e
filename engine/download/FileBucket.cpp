/*
 * Keeps two views of a task's files: block records and counters that belong to the loop, and open
 * descriptors in Disk that the writer's jobs use. A write updates the record at once and queues a
 * copy of the bytes; its completion, back on the loop, takes them off the pending list and the
 * backlog. Jobs share ownership of Disk and completions hold the bucket weakly, so both may still
 * be queued when the bucket goes. The code relies on jobs running in the order they were posted,
 * and setup must come before open, which fails without a folder.
 */
#include "engine/download/FileBucket.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <list>

#include "engine/download/FileBlock.h"
#include "engine/download/FileWorker.h"
#include "engine/download/WholeFile.h"
#include "engine/front/common/File.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/Time.h"

namespace logic::download {

using core::common::File;
using core::common::Log;

// The bucket's open files, used on the writer only (but for the failure count), the most recently
// used first.
struct FileBucket::Disk {
    std::list<std::pair<std::string, int>> files;
    std::atomic<uint64_t> failures{0};
    // The bucket's own flag, shared so that a job can still read it after the bucket is gone.
    std::shared_ptr<std::atomic<bool>> abandoned;

    ~Disk() { closeAll(); }

    // -1 with errno set when the file cannot be opened or made.
    int descriptor(const std::string& path) {
        for (auto it = files.begin(); it != files.end(); ++it) {
            if (it->first == path) {
                // Moves the entry to the front without copying it or reopening the file, which
                // keeps the list in order of use.
                files.splice(files.begin(), files, it);
                return files.front().second;
            }
        }
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            Log::error("logic::download::FileBucket(%d)::Open file(%s) failed (%u:%s)", __LINE__,
                       path.c_str(), errno, std::strerror(errno));
            return -1;
        }
        files.emplace_front(path, fd);
        // The new descriptor is already at the front, so closing from the back can't hit the one
        // about to be returned.
        while (files.size() > static_cast<size_t>(kOpenBlocks)) {
            ::close(files.back().second);
            files.pop_back();
        }
        return fd;
    }
    // 0, or the error number of the failed call.
    int write(const std::string& path, int64_t offset, const std::string& data) {
        const int fd = descriptor(path);
        // A failure must not come back as 0, which callers take for success, hence EIO when errno
        // is unset.
        if (fd < 0)
            return errno != 0 ? errno : EIO;
        return writeAllAt(fd, offset, data, "FileBucket", path);
    }
    // Writes all of a file's bytes under `incoming`, then gives them the file's name: a file whose size
    // nobody knew beforehand is found at its name only whole, whenever the engine was killed.
    int writeWhole(const std::string& path, const std::string& incoming, const std::string& data) {
        // After the rename the name belongs to a new file. A descriptor kept from before would
        // still point at the replaced one, and later writes through it would be lost to readers of
        // the name.
        closeFile(path);
        const int fd = ::open(incoming.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            const int error = errno != 0 ? errno : EIO;
            Log::error("logic::download::FileBucket(%d)::Open file(%s) failed (%u:%s)", __LINE__,
                       incoming.c_str(), error, std::strerror(error));
            return error;
        }
        int error = writeAllAt(fd, 0, data, "FileBucket", incoming);
        // A close can report a write error that came late, so it counts as a failure and stops the
        // rename; an earlier error is kept.
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error == 0 && ::rename(incoming.c_str(), path.c_str()) != 0) {
            error = errno;
            Log::error("logic::download::FileBucket(%d)::Rename file(%s) to (%s) failed (%u:%s)", __LINE__,
                       incoming.c_str(), path.c_str(), error, std::strerror(error));
        }
        if (error != 0)
            ::unlink(incoming.c_str());
        return error;
    }
    void reserve(const std::string& path, int64_t size) {
        const int fd = descriptor(path);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0)
            return;
        // Only ever grows the file: one that is already longer keeps its bytes. A failure here is
        // logged but not counted among the write failures.
        if (info.st_size < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0)
            Log::error("logic::download::FileBucket(%d)::Set reserve file(%s) size to %ld failed (%u:%s)",
                       __LINE__, path.c_str(), static_cast<long>(size), errno, std::strerror(errno));
    }
    void closeFile(const std::string& path) {
        for (auto it = files.begin(); it != files.end(); ++it) {
            if (it->first == path) {
                ::close(it->second);
                files.erase(it);
                return;
            }
        }
    }
    void closeAll() {
        for (auto& file : files)
            ::close(file.second);
        files.clear();
    }
};

// self_ holds the bucket's address and is owned by the bucket alone. When it is destroyed, the
// weak copies in queued completions no longer lock and those completions do nothing.
FileBucket::FileBucket(FileWorker& writer)
    : core::storage::Bucket("file"),
      writer_(writer),
      disk_(std::make_shared<Disk>()),
      self_(std::make_shared<FileBucket*>(this)) {
    disk_->abandoned = abandoned_;
    maxReservedBlocks_ = kOpenBlocks;
}

FileBucket::~FileBucket() {
    // The qualified name makes plain that this class's close runs; a destructor would not reach an
    // override further down. Writes already queued still run, since their jobs keep Disk alive.
    FileBucket::close();
}

void FileBucket::setup(int64_t expectedSize, const std::string& displayPath, const std::string& directory) {
    expectedSize_ = expectedSize;
    displayPath_ = displayPath;
    directory_ = directory;
}

// Starts from a closed bucket, so block records of an earlier folder are not carried over.
bool FileBucket::open() {
    close();
    if (directory_.empty() ||
        (!File::exists(directory_) && !File::createDirectories(directory_, 0755, true))) {
        Log::error("logic::download::FileBucket(%d)::Open to create block directory(%s) failed (%u:%s)",
                   __LINE__, directory_.c_str(), errno, std::strerror(errno));
        return false;
    }
    opened_ = true;
    // What a kill left of a whole write in progress is of no use to anyone.
    writer_.post([disk = disk_, incoming = incomingPath()] {
        // Checked when the job runs, not when it is posted, because the folder may have been given
        // up in between.
        if (!disk->abandoned->load())
            ::unlink(incoming.c_str());
    });
    Log::info("logic::download::FileBucket(%d)::Open file(%s) successfully", __LINE__, displayPath_.c_str());
    return true;
}

bool FileBucket::close() {
    opened_ = false;
    if (!blocks_.empty()) {
        blocks_.clear();
        // Posted rather than done here, as the descriptors belong to the writer and queued writes
        // may still need them.
        writer_.post([disk = disk_] { disk->closeAll(); });
    }
    return true;
}

std::string FileBucket::pathOf(const std::string& key) const {
    size_t slash = key.rfind('/');
    std::string name = slash == std::string::npos || slash + 1 == key.size() ? key : key.substr(slash + 1);
    return directory_ + "/" + name + ".ts";
}

std::string FileBucket::incomingPath() const {
    return directory_ + "/" + kIncomingName;
}

std::shared_ptr<FileBlock> FileBucket::block(const std::string& key, bool mustExist) {
    auto found = blocks_.find(key);
    if (found != blocks_.end() && found->second)
        return found->second;
    if (!opened_)
        return nullptr;
    std::string path = pathOf(key);
    // A file whose first write is still queued isn't on the disk yet, so the jobs in flight are
    // asked before the disk is.
    if (mustExist && inFlight_.count(path) == 0 && !File::exists(path))
        return nullptr;
    // The empty entry makes the new block count towards the limit before others are closed. With 8
    // blocks open the map holds 9, one is closed, and 8 remain with this one. The loop also ends
    // when closeExpired finds nothing to close.
    blocks_[key];
    while (blocks_.size() > static_cast<size_t>(maxReservedBlocks_) && closeExpired(key) == 1) {
    }
    auto made = std::make_shared<FileBlock>(path);
    blocks_[key] = made;
    return made;
}

// The count goes up here and comes down in the completion, before `done` runs, so `done` already
// sees this job as settled. Jobs given straight to writer_ are not counted, and idle() doesn't see
// them.
void FileBucket::post(const std::string& path, std::function<void()> job, std::function<void()> done) {
    ++inFlight_[path];
    std::weak_ptr<FileBucket*> alive = self_;
    writer_.post(std::move(job), [alive, path, done = std::move(done)] {
        auto self = alive.lock();
        if (!self)
            return;
        (*self)->settled(path);
        if (done)
            done();
    });
}

void FileBucket::settled(const std::string& path) {
    auto found = inFlight_.find(path);
    if (found != inFlight_.end() && --found->second <= 0)
        inFlight_.erase(found);
}

// Asking is not free of effects: a file found on the disk gets a block, which may close the least
// recently written one. isMarked and read do the same.
bool FileBucket::exists(const std::string& key) {
    return block(key, true) != nullptr;
}

bool FileBucket::isMarked(const std::string& key) {
    auto found = block(key, true);
    return found && found->complete;
}

int64_t FileBucket::read(const std::string& key, int64_t offset, char* buffer, int64_t length) {
    auto found = block(key, true);
    return found ? found->read(offset, buffer, length) : -1;
}

bool FileBucket::write(const std::string& key, int64_t offset, const char* data, int64_t length) {
    // Written as a subtraction because offset + length could itself overflow; the sums below rely
    // on this check.
    if (offset < 0 || length < 0 || offset > std::numeric_limits<int64_t>::max() - length)
        return false;
    auto found = block(key, false);
    if (!found)
        return false;
    found->lastWriteTime = core::common::getCurrentTime();
    // Only a non-empty write at the very start can be the whole object; others go directly to the
    // file at its name.
    const bool whole = offset == 0 && length > 0 && arrivesWhole && arrivesWhole(key);
    // Only the part past the old end counts: with size 100, a write of 50 bytes at 80 adds 30 to
    // dataSize_ and makes the size 130.
    if (offset + length > found->size) {
        dataSize_ += offset + length - found->size;
        found->size = offset + length;
    }
    const uint64_t serial = ++serial_;
    // A copy shared by the pending entry and the job, so the caller may reuse its buffer as soon
    // as this returns.
    auto bytes = std::make_shared<const std::string>(data, static_cast<size_t>(length));
    found->pending.push_back({serial, offset, bytes});
    backlog_ += length;
    auto error = std::make_shared<int>(0);
    // Weak, because the block may be closed or removed before the writer gets to the job; the
    // completion then has no pending entry to drop.
    std::weak_ptr<FileBlock> written = found;
    post(
        found->path,
        [disk = disk_, path = found->path, incoming = whole ? incomingPath() : std::string(), offset, bytes,
         error] {
            // A skipped write leaves the error at 0, so onWriteFailed stays quiet, yet the
            // completion still lowers the backlog.
            if (disk->abandoned->load())
                return;
            *error = incoming.empty() ? disk->write(path, offset, *bytes)
                                      : disk->writeWhole(path, incoming, *bytes);
            if (*error != 0)
                disk->failures.fetch_add(1);
        },
        [this, key, serial, length, error, written] {
            // Lowered whether the write succeeded or not, otherwise a failed write would hold the
            // backlog up for good.
            backlog_ -= length;
            if (auto entry = written.lock())
                std::erase_if(entry->pending,
                              [serial](const FileBlock::Pending& p) { return p.serial == serial; });
            if (*error != 0) {
                // Raised before the callback, so a whenWritten called from inside it no longer
                // counts this failure as untold.
                ++failuresSeen_;
                if (onWriteFailed)
                    onWriteFailed(key, *error);
            }
            checkBacklog();
        });
    return true;
}

bool FileBucket::reserve(const std::string& key, int64_t size) {
    auto found = block(key, false);
    if (!found)
        return false;
    found->lastWriteTime = core::common::getCurrentTime();
    if (found->size >= size)
        return true;
    // The size is raised before the disk follows; until then reads fill the gap with zeros.
    dataSize_ += size - found->size;
    found->size = size;
    // Sized on the disk, such a file would stand at its name at full size before its bytes do.
    if (arrivesWhole && arrivesWhole(key))
        return true;
    post(found->path, [disk = disk_, path = found->path, size] {
        if (!disk->abandoned->load())
            disk->reserve(path, size);
    });
    return true;
}

// The mark lives in the block's record only and touches no file; a key without an open block gives
// false.
bool FileBucket::mark(const std::string& key, bool flag) {
    auto found = blocks_.find(key);
    if (found == blocks_.end() || !found->second)
        return false;
    found->second->complete = flag;
    found->second->touchTime = core::common::getCurrentTime();
    return true;
}

bool FileBucket::remove(const std::string& key) {
    auto found = blocks_.find(key);
    if (found == blocks_.end())
        return false;
    if (found->second) {
        dataSize_ -= found->second->size;
        const std::string path = found->second->path;
        // Queued behind the earlier writes of this file: one running after the unlink would make
        // the file again. The descriptor is closed even when the folder is abandoned; only the
        // unlink is skipped.
        post(path, [disk = disk_, path] {
            disk->closeFile(path);
            if (disk->abandoned->load())
                return;
            if (::unlink(path.c_str()) != 0 && errno != ENOENT)
                Log::error("logic::download::FileBlock(%d)::Remove file(%s) failed (%u:%s)", __LINE__,
                           path.c_str(), errno, std::strerror(errno));
        });
    }
    blocks_.erase(found);
    return true;
}

// Picks the smallest lastWriteTime, so a block that was opened for reading and never written,
// still at 0, goes first. Empty entries met on the way are dropped but don't count as a closed
// block.
int FileBucket::closeExpired(const std::string& key) {
    auto oldest = blocks_.end();
    for (auto entry = blocks_.begin(); entry != blocks_.end();) {
        if (entry->first == key) {
            ++entry;
            continue;
        }
        if (!entry->second) {
            entry = blocks_.erase(entry);
            continue;
        }
        if (oldest == blocks_.end() || entry->second->lastWriteTime < oldest->second->lastWriteTime)
            oldest = entry;
        ++entry;
    }
    if (oldest == blocks_.end())
        return 0;
    Log::info("core::storage::FileBucket(%d)::Close expire block(%s), size(%d)", __LINE__,
              oldest->first.c_str(), static_cast<int>(oldest->second->size));
    closeObject(oldest->first);
    return 1;
}

void FileBucket::closeObject(const std::string& key) {
    auto found = blocks_.find(key);
    if (found == blocks_.end())
        return;
    if (found->second) {
        const std::string path = found->second->path;
        post(path, [disk = disk_, path] { disk->closeFile(path); });
    }
    // closeExpired passes the key by reference out of this very entry, so `key` must not be used
    // after the erase. dataSize_ stays as it is, since the file does.
    blocks_.erase(found);
}

void FileBucket::whenBacklogAtMost(int64_t bytes, std::function<void()> then) {
    backlogMark_ = bytes;
    backlogCaughtUp_ = std::move(then);
    checkBacklog();
}

void FileBucket::checkBacklog() {
    if (!backlogCaughtUp_ || backlog_ > backlogMark_)
        return;
    // Taken out and cleared before the call, so the callback runs once and may itself register the
    // next wait without having it wiped afterwards.
    auto then = std::move(backlogCaughtUp_);
    backlogCaughtUp_ = nullptr;
    then();
}

void FileBucket::whenWritten(std::function<void(bool intact)> then) {
    // The count of failures told so far is taken now, on the loop, and compared on the writer once
    // the earlier jobs have run. With 1 told and 2 counted there, one failure is still on its way
    // and `then` gets false; an abandoned folder gives false too.
    writer_.post([disk = disk_, seen = failuresSeen_, then = std::move(then)] {
        then(disk->failures.load() == seen && !disk->abandoned->load());
    });
}

void FileBucket::settle() {
    writer_.drain();
}

}  // namespace logic::download
