#pragma once
// One request of a URL session. A task is made suspended, runs once `resume` is called and finishes by
// calling its completion on the main run loop. `cancel` stops it at once: its completion is then never
// called, and its error reads as cancelled (-999).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/net/URLRequest.h"

class Error;
class HTTPURLResponse;
struct HTTPTransfer;

class URLSessionTask : public std::enable_shared_from_this<URLSessionTask> {
  public:
    enum class State { Running = 0, Suspended = 1, Canceling = 2, Completed = 3 };

    virtual ~URLSessionTask();
    URLSessionTask(const URLSessionTask&) = delete;
    URLSessionTask& operator=(const URLSessionTask&) = delete;

    std::uint64_t taskIdentifier() const { return identifier_; }
    const URLRequest& originalRequest() const;
    State state() const;

    // Starts a suspended task; does nothing otherwise.
    void resume();
    // Stops the task; when it returns, nothing more is received or written and the completion will not
    // be called. Does nothing to a task that has completed.
    void cancel();

    // Set once the task has completed (or been cancelled).
    std::shared_ptr<HTTPURLResponse> response() const;
    std::shared_ptr<Error> error() const;
    // Body bytes received so far.
    std::uint64_t countOfBytesReceived() const { return bytesReceived_.load(); }

  protected:
    explicit URLSessionTask(std::shared_ptr<HTTPTransfer> transfer);

    // Runs on the main run loop once the transfer has ended, unless the task was cancelled.
    virtual void deliver() = 0;
    // Runs on the main run loop as body bytes arrive, unless the task was cancelled.
    virtual void progress(std::uint64_t bytes, std::uint64_t totalBytes, std::int64_t expectedBytes);

    HTTPTransfer& transfer() { return *transfer_; }

  private:
    friend class URLSession;
    void finished();

    const std::uint64_t identifier_;
    std::shared_ptr<HTTPTransfer> transfer_;
    mutable std::mutex mutex_;
    State state_ = State::Suspended;
    bool cancelled_ = false;
    // Set by the session from its configuration.
    bool allowsCellularAccess_ = true;
    std::shared_ptr<Error> cancelError_;
    std::atomic<std::uint64_t> bytesReceived_{0};
};
