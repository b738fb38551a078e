#pragma once
// A task that writes the reply body into a file and can continue an interrupted download: given the
// number of bytes already in the file, it asks for the rest with a byte range and appends it. A server
// that answers the range with the whole file (200) has the file rewritten from the start; any status but
// 200 and 206 leaves the file as it was. A cancelled or failed download leaves what it wrote so far.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/URLSessionTask.h"

class URLSessionDownloadTask : public URLSessionTask {
  public:
    // (response, error), on the main run loop once the file is closed.
    using Completion = std::function<void(std::shared_ptr<HTTPURLResponse>, std::shared_ptr<Error>)>;
    // (bytes just written, bytes written by this task, bytes this reply announced or -1).
    using Progress = std::function<void(std::uint64_t, std::uint64_t, std::int64_t)>;

    static std::shared_ptr<URLSessionDownloadTask> make(URLRequest request, double timeout, std::string path,
                                                        std::uint64_t resumeOffset, Completion completion);

    const std::string& destinationPath() const { return path_; }
    std::uint64_t resumeOffset() const { return offset_; }
    // Set before `resume`; called on the main run loop.
    void setProgressHandler(Progress handler) { progress_ = std::move(handler); }

  protected:
    void deliver() override;
    void progress(std::uint64_t bytes, std::uint64_t totalBytes, std::int64_t expectedBytes) override;

  private:
    URLSessionDownloadTask(std::shared_ptr<HTTPTransfer> transfer, Completion completion);

    std::string path_;
    std::uint64_t offset_;
    Completion completion_;
    Progress progress_;
};
