#pragma once
// A session makes tasks that share one configuration. All sessions send through the one HTTP worker
// thread (one connection pool); completions run on the main run loop.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/URLSessionConfiguration.h"
#include "platform/net/URLSessionDataTask.h"
#include "platform/net/URLSessionDownloadTask.h"

class URLSession {
  public:
    explicit URLSession(
        URLSessionConfiguration configuration = URLSessionConfiguration::defaultSessionConfiguration());

    static std::shared_ptr<URLSession> sharedSession();
    static std::shared_ptr<URLSession> sessionWithConfiguration(URLSessionConfiguration configuration);

    const URLSessionConfiguration& configuration() const { return configuration_; }

    // Suspended tasks: call `resume` to send.
    std::shared_ptr<URLSessionDataTask> dataTaskWithRequest(URLRequest request,
                                                            URLSessionDataTask::Completion completion);
    std::shared_ptr<URLSessionDataTask> dataTaskWithURL(URL url, URLSessionDataTask::Completion completion);
    // Writes the body to `path`, continuing after its first `resumeOffset` bytes when that is not 0.
    std::shared_ptr<URLSessionDownloadTask> downloadTaskWithRequest(
        URLRequest request, std::string path, std::uint64_t resumeOffset,
        URLSessionDownloadTask::Completion completion);

  private:
    double timeoutFor(const URLRequest& request) const;

    URLSessionConfiguration configuration_;
};
