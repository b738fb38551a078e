/*
 * Builds a transfer that carries a file path and resume offset, and relays its progress and its
 * end to the caller's handlers. Both handlers are optional.
 */
#include "platform/net/URLSessionDownloadTask.h"

#include "platform/net/HTTPTransfer.h"

std::shared_ptr<URLSessionDownloadTask> URLSessionDownloadTask::make(URLRequest request, double timeout,
                                                                     std::string path,
                                                                     std::uint64_t resumeOffset,
                                                                     Completion completion) {
    auto transfer = std::make_shared<HTTPTransfer>();
    transfer->request = std::move(request);
    transfer->timeout = timeout;
    transfer->filePath = std::move(path);
    transfer->resumeOffset = resumeOffset;
    return std::shared_ptr<URLSessionDownloadTask>(
        new URLSessionDownloadTask(std::move(transfer), std::move(completion)));
}

// The base takes a copy of the pointer, not a move, because the initialisers below still read the
// transfer. filePath must already be set, as make ensures.
URLSessionDownloadTask::URLSessionDownloadTask(std::shared_ptr<HTTPTransfer> transfer, Completion completion)
    : URLSessionTask(transfer),
      path_(*transfer->filePath),
      offset_(transfer->resumeOffset),
      completion_(std::move(completion)) {}

void URLSessionDownloadTask::deliver() {
    auto completion = std::move(completion_);
    completion_ = nullptr;
    // Dropping the progress handler frees what it captured and silences any later progress call.
    progress_ = nullptr;
    if (completion) {
        completion(transfer().response, transfer().error);
    }
}

void URLSessionDownloadTask::progress(std::uint64_t bytes, std::uint64_t totalBytes,
                                      std::int64_t expectedBytes) {
    if (progress_) {
        // The total leaves out resumed bytes: with an offset of 1000 and a range reply, a total of
        // 200 means the file has reached 1200.
        progress_(bytes, totalBytes, expectedBytes);
    }
}
