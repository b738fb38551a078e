/*
 * Drives one transfer from suspended to completed. The resume method hands it to the shared
 * transport, whose callbacks post jobs to the main run loop, where subclasses receive progress and
 * the final result. The mutex guards the state and the cancelled flag, and it is released before
 * subclass code runs, so a handler may call back into the task.
 */
#include "platform/net/URLSessionTask.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPTransfer.h"
#include "platform/net/HTTPTransport.h"
#include "platform/net/Reachability.h"

#include <nlohmann/json.hpp>

namespace {

std::uint64_t nextIdentifier() {
    static std::atomic<std::uint64_t> counter{0};
    // The first task gets 1, and the count is shared by the tasks of all sessions.
    return ++counter;
}

}  // namespace

URLSessionTask::URLSessionTask(std::shared_ptr<HTTPTransfer> transfer)
    : identifier_(nextIdentifier()), transfer_(std::move(transfer)) {}

URLSessionTask::~URLSessionTask() = default;

const URLRequest& URLSessionTask::originalRequest() const {
    return transfer_->request;
}

URLSessionTask::State URLSessionTask::state() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

void URLSessionTask::resume() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Test and change happen under one lock, so of two simultaneous calls only one starts the
        // transfer.
        if (state_ != State::Suspended) {
            return;
        }
        state_ = State::Running;
    }
    if (!allowsCellularAccess_ && Reachability::networkStatus() == ReachableViaWWAN) {
        transfer_->error = Error::make(
            URLErrorDomain, URLErrorDataNotAllowed,
            nlohmann::json{{URLErrorFailingURLStringKey, transfer_->request.url().absoluteString()}});
        auto self = shared_from_this();
        // Posted rather than called directly, so a cancel made before the job runs still
        // suppresses the completion.
        RunLoop::main().post([self] { self->finished(); });
        return;
    }
    // The transfer's callbacks keep the task alive until it ends, as a session keeps its running tasks.
    auto self = shared_from_this();
    transfer_->onFinish = [self] { RunLoop::main().post([self] { self->finished(); }); };
    transfer_->onProgress = [self](std::uint64_t bytes, std::uint64_t total, std::int64_t expected) {
        // Stored at once, so countOfBytesReceived can run ahead of the progress calls still
        // waiting on the run loop.
        self->bytesReceived_.store(total);
        RunLoop::main().post([self, bytes, total, expected] {
            bool cancelled;
            {
                std::lock_guard<std::mutex> lock(self->mutex_);
                // The job may have been queued before a cancel, so the flag is read at delivery.
                cancelled = self->cancelled_;
            }
            if (!cancelled) {
                self->progress(bytes, total, expected);
            }
        });
    };
    HTTPTransport::shared().start(transfer_);
}

void URLSessionTask::cancel() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ == State::Completed || cancelled_) {
            return;
        }
        // Set before the transport is told, so a finish job already queued sees the flag and
        // delivers nothing. A suspended task cancelled here can no longer be resumed.
        cancelled_ = true;
        state_ = State::Canceling;
        cancelError_ = Error::make(
            URLErrorDomain, URLErrorCancelled,
            nlohmann::json{{URLErrorFailingURLStringKey, transfer_->request.url().absoluteString()}});
    }
    // The lock is not held during this call; meanwhile the state reads Canceling.
    HTTPTransport::shared().cancel(transfer_);
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = State::Completed;
}

void URLSessionTask::finished() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancelled_) {
            return;
        }
        // Completed must be set before deliver, so that response and error already answer inside
        // the completion.
        state_ = State::Completed;
    }
    deliver();
}

void URLSessionTask::progress(std::uint64_t, std::uint64_t, std::int64_t) {}

std::shared_ptr<HTTPURLResponse> URLSessionTask::response() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_ == State::Completed ? transfer_->response : nullptr;
}

std::shared_ptr<Error> URLSessionTask::error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Checked first, so the cancelled error wins over one the transfer recorded.
    if (cancelled_) {
        return cancelError_;
    }
    return state_ == State::Completed ? transfer_->error : nullptr;
}
