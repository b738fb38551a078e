#pragma once
// The file of a single-file download, written on the download queue's data writer in the order given:
// the engine loop hands each piece of the body over and counts it as the backlog until it is on the
// disk, so that the transfer can wait while the disk is behind. Pieces in a row go to the writer
// together, a quarter of a mebibyte at a time, rather than one system call per read of the socket.
// The file is opened on the writer too. Engine loop only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace logic::download {

class FileWorker;

class FileSink {
  public:
    static constexpr size_t kWriteChunk = 262144;

    // `writer` runs the writes and must outlive the sink's jobs.
    explicit FileSink(FileWorker& writer);
    ~FileSink();
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // Opens `path` on the writer, after the jobs given before it and `prepare` (run there first, to make
    // its folder): made when absent, emptied unless `resume`. `then` is told on the loop the error
    // number (0: open); it is not told when the sink is closed or opened again first.
    void open(const std::string& path, bool resume, std::function<void()> prepare,
              std::function<void(int error)> then);
    // Hands what is gathered to the writer, and lets go of the file once the writes are done; what
    // they fail at is still told.
    void close();
    bool isOpen() const { return file_ != nullptr; }
    // The file's length when it was opened.
    int64_t openedSize() const { return openedSize_; }
    // Writes `length` bytes of `data` at `offset`, on the writer.
    void write(int64_t offset, const char* data, size_t length);
    // Hands what is gathered to the writer now.
    void flush();
    // Cuts the file to `size` after the writes handed over so far.
    void truncate(int64_t size);

    // Bytes given and not yet on the disk, gathered ones too.
    int64_t backlog() const { return backlog_; }
    // Jobs handed to the writer and not yet done.
    int pending() const { return pending_; }
    // Flushes, then calls `then` once no job is left (at once when none is); a later call replaces an
    // earlier one.
    void whenDone(std::function<void()> then);
    // Calls `then` once the backlog is at most `bytes` (at once when it already is); a later call
    // replaces an earlier one still waiting.
    void whenBacklogAtMost(int64_t bytes, std::function<void()> then);

    // The error number of the first write that failed, told on the loop; the writes after it are
    // dropped.
    std::function<void(int error)> onWriteFailed;

  private:
    struct File;
    void post(std::function<int()> job, int64_t bytes);
    void check();

    FileWorker& writer_;
    std::shared_ptr<File> file_;
    std::shared_ptr<FileSink*> self_;
    int64_t openedSize_ = 0;
    // Counts opens and closes: an open whose number is no longer the last has been given up.
    uint64_t openings_ = 0;
    std::string gathered_;
    int64_t gatheredOffset_ = 0;
    int64_t backlog_ = 0;
    int pending_ = 0;
    bool failed_ = false;
    int64_t mark_ = 0;
    bool markIsDone_ = false;
    std::function<void()> then_;
};

}  // namespace logic::download
