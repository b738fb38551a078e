#pragma once
// The storage of one HLS download task: each object ("channel://name/17") is a file ("17.ts") in the
// task's folder, and at most 8 of them are open at once (the least recently written is closed first).
// Writes go to the disk on the download queue's data writer, never on the engine loop: the loop keeps
// each write's bytes until the writer has done it, so reads see them at once, and counts them as the
// backlog that tells the task to stop asking for more while the disk is behind. An object that arrives in
// one write is written aside and renamed into place, so its file at its name always holds all its bytes.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/front/storage/Bucket.h"

namespace logic::download {

class FileBlock;
class FileWorker;

class FileBucket : public core::storage::Bucket {
  public:
    static constexpr int kOpenBlocks = 8;
    // The file in the folder a whole write goes to before it takes its name.
    static constexpr const char* kIncomingName = "download.incoming";

    // `writer` runs the file work and must outlive the bucket's jobs.
    explicit FileBucket(FileWorker& writer);
    ~FileBucket() override;

    void setup(int64_t expectedSize, const std::string& displayPath, const std::string& directory);
    bool open() override;
    bool close() override;
    bool exists(const std::string& key) override;
    bool isMarked(const std::string& key) override;
    int64_t read(const std::string& key, int64_t offset, char* buffer, int64_t length) override;
    using core::storage::Bucket::read;
    // Hands the bytes to the writer; a failure on the disk comes later, through onWriteFailed.
    bool write(const std::string& key, int64_t offset, const char* data, int64_t length) override;
    bool reserve(const std::string& key, int64_t size) override;
    bool mark(const std::string& key, bool flag) override;
    bool remove(const std::string& key) override;
    // Closes the oldest-written block other than `key`; 1 when one was closed.
    int closeExpired(const std::string& key);
    // Closes and forgets one block; its file stays.
    void closeObject(const std::string& key);

    // The file of an object: its last name part followed by ".ts", in the folder.
    std::string pathOf(const std::string& key) const;
    size_t openBlocks() const { return blocks_.size(); }

    // Bytes handed to the writer and not yet on the disk.
    int64_t backlog() const { return backlog_; }
    // Calls `then` on the loop once the backlog is at most `bytes` (at once when it already is); a
    // later call replaces an earlier one still waiting.
    void whenBacklogAtMost(int64_t bytes, std::function<void()> then);
    // Runs `then` on the writer after every write handed to it so far; `intact` is false when one of
    // them failed and the loop has not been told yet (what was built before then counts data that is
    // not on the disk).
    void whenWritten(std::function<void(bool intact)> then);
    // Returns once every write handed to the writer so far is on the disk.
    void settle();
    // Whether no file work of this bucket waits on the writer.
    bool idle() const { return inFlight_.empty(); }
    // The task's folder is going away: file work still waiting on the writer is skipped, so nothing is
    // written, made or unlinked under the folder's name, which a new task may take at once. Set on the
    // loop, read by the writer's jobs, the index saves' among them.
    void abandon() { abandoned_->store(true); }
    const std::shared_ptr<std::atomic<bool>>& abandoned() const { return abandoned_; }

    // Told, on the loop, the object and the error number when a write of it failed on the disk (a full
    // disk): the object's data is incomplete then.
    std::function<void(const std::string& key, int error)> onWriteFailed;
    // Asked, on the loop, whether an object's bytes all come in one write at its start (a segment whose
    // size nobody knows before its answer): such a write takes the file's name only once it is on the
    // disk, and a reserve sizes the object for reads but not its file.
    std::function<bool(const std::string& key)> arrivesWhole;

  private:
    struct Disk;
    std::shared_ptr<FileBlock> block(const std::string& key, bool mustExist);
    std::string incomingPath() const;
    // Runs `job` on the writer, counted against the block's file until it has run.
    void post(const std::string& path, std::function<void()> job, std::function<void()> done = {});
    void settled(const std::string& path);
    void checkBacklog();

    FileWorker& writer_;
    std::shared_ptr<Disk> disk_;
    std::shared_ptr<std::atomic<bool>> abandoned_ = std::make_shared<std::atomic<bool>>(false);
    // The completions of the writer's jobs hold this weakly: a bucket gone has nothing to be told.
    std::shared_ptr<FileBucket*> self_;
    int64_t expectedSize_ = 0;
    std::string displayPath_;
    std::string directory_;
    std::map<std::string, std::shared_ptr<FileBlock>> blocks_;
    // Files with jobs on the writer: they exist, or will, whatever the disk shows now.
    std::map<std::string, int> inFlight_;
    int64_t backlog_ = 0;
    uint64_t serial_ = 0;
    // Write failures the loop has been told of.
    uint64_t failuresSeen_ = 0;
    int64_t backlogMark_ = 0;
    std::function<void()> backlogCaughtUp_;
};

}  // namespace logic::download
