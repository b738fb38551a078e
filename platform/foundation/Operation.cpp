#include "platform/foundation/Operation.h"

#include <vector>

Operation::Operation(const Operation&) : std::enable_shared_from_this<Operation>() {}

Operation::~Operation() = default;

void Operation::start() {
    if (isCancelled()) {
        setFinished(true);
        return;
    }
    setExecuting(true);
    main();
    setExecuting(false);
    setFinished(true);
}

void Operation::cancel() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancelled_ || finished_) {
            return;
        }
        cancelled_ = true;
    }
    notify("isCancelled");
}

bool Operation::isCancelled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
}

bool Operation::isExecuting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return executing_;
}

bool Operation::isFinished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

void Operation::waitUntilFinished() {
    std::unique_lock<std::mutex> lock(mutex_);
    finishedChanged_.wait(lock, [this] { return settled_; });
}

void Operation::setCompletionBlock(std::function<void()> block) {
    std::lock_guard<std::mutex> lock(mutex_);
    completionBlock_ = std::move(block);
}

std::uint64_t Operation::addStateObserver(StateObserver observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto id = nextObserver_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void Operation::removeStateObserver(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    observers_.erase(id);
}

void Operation::setExecuting(bool executing) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (executing_ == executing) {
            return;
        }
        executing_ = executing;
    }
    notify("isExecuting");
}

void Operation::setFinished(bool finished) {
    std::function<void()> completion;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (finished_ == finished) {
            return;
        }
        finished_ = finished;
        if (finished) {
            executing_ = false;
            completion = std::move(completionBlock_);
            completionBlock_ = nullptr;
        }
    }
    notify("isFinished");
    if (completion) {
        completion();
    }
    if (finished) {
        // Waiters (the queue among them) go on only once observers and the completion block are done.
        std::lock_guard<std::mutex> lock(mutex_);
        settled_ = true;
        finishedChanged_.notify_all();
    }
}

void Operation::notify(const std::string& key) {
    std::vector<StateObserver> observers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [id, observer] : observers_) {
            observers.push_back(observer);
        }
    }
    for (const auto& observer : observers) {
        observer(*this, key);
    }
}
