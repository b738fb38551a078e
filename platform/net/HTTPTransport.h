#pragma once
// The process's HTTP engine: one worker thread drives every transfer through libcurl's multi interface,
// so connections are pooled and no caller thread blocks on the network unless it asks to.

#include <memory>

struct HTTPTransfer;

class HTTPTransport {
  public:
    static HTTPTransport& shared();

    HTTPTransport();
    ~HTTPTransport();
    HTTPTransport(const HTTPTransport&) = delete;
    HTTPTransport& operator=(const HTTPTransport&) = delete;

    void start(std::shared_ptr<HTTPTransfer> transfer);
    // Stops a transfer and waits until the worker has let go of it: on return no callback of it runs any
    // more and its file is closed. True when it was stopped, false when it had already ended.
    bool cancel(const std::shared_ptr<HTTPTransfer>& transfer);
    // Ends every transfer under way as failed with a cancelled error, which their completions see, and
    // waits (at most `seconds`) until the worker has let go of them. For a process about to end: a reply
    // that would come after it can no longer leave a caller holding what it kept for the answer.
    void endAll(double seconds);
    // Sends on the worker and waits for the end on the calling thread; fills the transfer's results.
    void perform(const std::shared_ptr<HTTPTransfer>& transfer);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
