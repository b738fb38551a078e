/*
 * Makes suspended tasks from requests and copies the session's settings into each one. A task
 * therefore holds no reference to its session and can outlive it.
 */
#include "platform/net/URLSession.h"

URLSession::URLSession(URLSessionConfiguration configuration) : configuration_(configuration) {}

std::shared_ptr<URLSession> URLSession::sharedSession() {
    // Made once, on first use, with the default configuration.
    static auto session = std::make_shared<URLSession>();
    return session;
}

std::shared_ptr<URLSession> URLSession::sessionWithConfiguration(URLSessionConfiguration configuration) {
    return std::make_shared<URLSession>(configuration);
}

double URLSession::timeoutFor(const URLRequest& request) const {
    // With a session value of 60, a request that sets 10 gets 10 and one that sets nothing gets
    // 60.
    return request.timeoutInterval().value_or(configuration_.timeoutIntervalForRequest);
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTaskWithRequest(
    URLRequest request, URLSessionDataTask::Completion completion) {
    // Read the time-out before the request is moved into the task; afterwards its contents can't
    // be relied on.
    double timeout = timeoutFor(request);
    auto task = URLSessionDataTask::make(std::move(request), timeout, std::move(completion));
    // Must be set before the task is handed out, because resume reads it when deciding whether to
    // send.
    task->allowsCellularAccess_ = configuration_.allowsCellularAccess;
    return task;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTaskWithURL(URL url,
                                                                URLSessionDataTask::Completion completion) {
    // The request made here has no time-out of its own, so the session's applies.
    return dataTaskWithRequest(URLRequest(std::move(url)), std::move(completion));
}

std::shared_ptr<URLSessionDownloadTask> URLSession::downloadTaskWithRequest(
    URLRequest request, std::string path, std::uint64_t resumeOffset,
    URLSessionDownloadTask::Completion completion) {
    double timeout = timeoutFor(request);
    auto task = URLSessionDownloadTask::make(std::move(request), timeout, std::move(path), resumeOffset,
                                             std::move(completion));
    task->allowsCellularAccess_ = configuration_.allowsCellularAccess;
    return task;
}
