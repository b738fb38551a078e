/*
 * Turns file work into jobs for the writer thread and takes their results back on the loop.
 * write() gathers pieces, flush() wraps them in a job, and post() counts the job in pending_ until
 * its completion takes it off, lowers backlog_ and runs check(), which calls a waiting callback
 * when its condition holds. Write jobs hold the open file themselves, so close() can return while
 * they are still queued. Completions reach the sink through a weak pointer to self_, so those that
 * come after its end do nothing.
 */
#include "engine/download/FileSink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/download/FileWorker.h"
#include "engine/download/WholeFile.h"
#include "engine/front/common/Log.h"

namespace logic::download {

using core::common::Log;

// The open file, shared by the jobs still to run; closed by whichever side lets go last. `failed` is
// touched on the writer only.
struct FileSink::File {
    int fd = -1;
    std::string path;
    bool failed = false;
    ~File() {
        if (fd >= 0)
            ::close(fd);
    }
};

FileSink::FileSink(FileWorker& writer) : writer_(writer), self_(std::make_shared<FileSink*>(this)) {}

FileSink::~FileSink() {
    close();
}

void FileSink::open(const std::string& path, bool resume, std::function<void()> prepare,
                    std::function<void(int error)> then) {
    close();
    failed_ = false;
    // The number is taken after close() has raised the counter and compared when the completion
    // runs. If this open is number 5 and a close() then makes it 6, the file opened late is never
    // adopted, and its descriptor closes with the last holder of `opened`.
    const uint64_t opening = ++openings_;
    auto opened = std::make_shared<File>();
    opened->path = path;
    struct Result {
        int error = 0;
        int64_t size = 0;
    };
    auto result = std::make_shared<Result>();
    ++pending_;
    std::weak_ptr<FileSink*> alive = self_;
    writer_.post(
        [opened, resume, prepare = std::move(prepare), result] {
            if (prepare)
                prepare();
            const int fd =
                ::open(opened->path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (resume ? 0 : O_TRUNC), 0644);
            struct stat info {};
            if (fd < 0 || ::fstat(fd, &info) != 0) {
                // The error is read before ::close can change errno, and EIO stands in for a zero
                // errno, since 0 would be read as success.
                result->error = errno != 0 ? errno : EIO;
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            opened->fd = fd;
            result->size = static_cast<int64_t>(info.st_size);
        },
        [alive, opened, result, opening, then = std::move(then)] {
            auto self = alive.lock();
            if (!self)
                return;
            FileSink& sink = **self;
            --sink.pending_;
            const bool current = opening == sink.openings_;
            if (current && result->error == 0) {
                sink.file_ = opened;
                sink.openedSize_ = result->size;
            }
            // `then` may let go of the sink: it is looked for again afterwards.
            self.reset();
            if (current && then)
                then(result->error);
            if (auto still = alive.lock())
                (**still).check();
        });
}

void FileSink::close() {
    flush();
    file_.reset();
    ++openings_;
}

void FileSink::post(std::function<int()> job, int64_t bytes) {
    ++pending_;
    // Written on the writer and read on the loop only after the job has run, so it needs no lock.
    auto error = std::make_shared<int>(0);
    std::weak_ptr<FileSink*> alive = self_;
    writer_.post([job = std::move(job), error] { *error = job(); },
                 [alive, error, bytes] {
                     auto self = alive.lock();
                     if (!self)
                         return;
                     FileSink& sink = **self;
                     --sink.pending_;
                     sink.backlog_ -= bytes;
                     // Only the first failure since open() is told, but the bytes of failed jobs
                     // leave the backlog like any others, so that waiters are not stuck.
                     if (*error != 0 && !sink.failed_) {
                         sink.failed_ = true;
                         if (sink.onWriteFailed)
                             sink.onWriteFailed(*error);
                     }
                     sink.check();
                 });
}

void FileSink::write(int64_t offset, const char* data, size_t length) {
    if (!file_ || length == 0)
        return;
    // A gap or a step back ends the run: with 500 bytes gathered from offset 1000, only a piece at
    // 1500 joins them, and another offset sends them off first.
    if (!gathered_.empty() && offset != gatheredOffset_ + static_cast<int64_t>(gathered_.size()))
        flush();
    backlog_ += static_cast<int64_t>(length);
    if (gathered_.empty()) {
        gatheredOffset_ = offset;
        gathered_.reserve(std::max(kWriteChunk * 2, length));
    }
    gathered_.append(data, length);
    if (gathered_.size() >= kWriteChunk)
        flush();
}

void FileSink::flush() {
    if (!file_ || gathered_.empty())
        return;
    std::string data;
    data.swap(gathered_);
    const int64_t offset = gatheredOffset_;
    const auto bytes = static_cast<int64_t>(data.size());
    post(
        [file = file_, offset, data = std::move(data)] {
            // Past a failed write nothing more is written: the file holds only bytes in a row.
            if (file->failed)
                return 0;
            const int error = writeAllAt(file->fd, offset, data, "FileSink", file->path);
            if (error != 0)
                file->failed = true;
            return error;
        },
        bytes);
}

void FileSink::truncate(int64_t size) {
    if (!file_)
        return;
    flush();
    post(
        [file = file_, size] {
            if (!file->failed && ::ftruncate(file->fd, static_cast<off_t>(size)) != 0) {
                file->failed = true;
                return errno;
            }
            return 0;
        },
        0);
}

void FileSink::whenDone(std::function<void()> then) {
    flush();
    markIsDone_ = true;
    then_ = std::move(then);
    check();
}

void FileSink::whenBacklogAtMost(int64_t bytes, std::function<void()> then) {
    markIsDone_ = false;
    mark_ = bytes;
    then_ = std::move(then);
    check();
}

void FileSink::check() {
    if (!then_ || (markIsDone_ ? pending_ > 0 : backlog_ > mark_))
        return;
    // The callback is taken out of then_ before it runs, so that it fires once and can itself set
    // a new one.
    auto then = std::move(then_);
    then_ = nullptr;
    then();
}

}  // namespace logic::download
