#include "platform/foundation/OperationQueue.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/foundation/BlockOperation.h"

// Shared with the worker threads, so a worker that outlives the queue (the queue destroyed from one of
// its own operations) still has valid state to finish with.
struct OperationQueue::State {
    mutable std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable changed;
    std::string name;
    int maxConcurrent = DefaultMaxConcurrentOperationCount;
    bool suspended = false;
    bool stopping = false;
    std::deque<std::shared_ptr<Operation>> pending;
    std::vector<std::shared_ptr<Operation>> running;
    std::vector<std::thread> workers;
    std::size_t waitingWorkers = 0;

    bool canStartLocked() const {
        return !suspended && !pending.empty() && static_cast<int>(running.size()) < maxConcurrent;
    }

    static void work(const std::shared_ptr<State>& state) {
        std::unique_lock<std::mutex> lock(state->mutex);
        for (;;) {
            ++state->waitingWorkers;
            state->workAvailable.wait(lock, [&] { return state->stopping || state->canStartLocked(); });
            --state->waitingWorkers;
            if (!state->canStartLocked()) {
                return;
            }
            auto operation = state->pending.front();
            state->pending.pop_front();
            state->running.push_back(operation);
            lock.unlock();
            operation->start();
            operation->waitUntilFinished();
            lock.lock();
            state->running.erase(std::find(state->running.begin(), state->running.end(), operation));
            state->changed.notify_all();
            state->workAvailable.notify_all();
        }
    }

    // Starts another worker when more work is ready than there are idle workers to take it.
    void spawnIfNeededLocked(const std::shared_ptr<State>& self) {
        if (canStartLocked() && pending.size() > waitingWorkers &&
            static_cast<int>(workers.size()) < maxConcurrent) {
            workers.emplace_back(&State::work, self);
        }
        workAvailable.notify_all();
    }
};

OperationQueue::OperationQueue() : state_(std::make_shared<State>()) {}

OperationQueue::~OperationQueue() {
    std::vector<std::thread> workers;
    std::deque<std::shared_ptr<Operation>> dropped;
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        bool onWorker = std::any_of(
            state_->workers.begin(), state_->workers.end(),
            [](const std::thread& worker) { return worker.get_id() == std::this_thread::get_id(); });
        // From inside one of its own operations the queue cannot wait for itself.
        if (!state_->suspended && !onWorker) {
            state_->changed.wait(lock, [&] { return state_->pending.empty() && state_->running.empty(); });
        }
        state_->stopping = true;
        dropped.swap(state_->pending);
        workers.swap(state_->workers);
        state_->workAvailable.notify_all();
    }
    // What never started is over: cancelled and finished, so nobody waits for it for ever.
    for (const auto& operation : dropped) {
        operation->cancel();
        operation->setFinished(true);
    }
    for (auto& worker : workers) {
        if (worker.get_id() == std::this_thread::get_id()) {
            worker.detach();
        } else {
            worker.join();
        }
    }
}

void OperationQueue::setName(std::string name) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->name = std::move(name);
}

std::string OperationQueue::name() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->name;
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->maxConcurrent = count > 0 ? count : DefaultMaxConcurrentOperationCount;
    state_->spawnIfNeededLocked(state_);
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->maxConcurrent;
}

void OperationQueue::setSuspended(bool suspended) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->suspended = suspended;
    state_->spawnIfNeededLocked(state_);
    state_->changed.notify_all();
}

bool OperationQueue::isSuspended() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->suspended;
}

void OperationQueue::addOperation(const std::shared_ptr<Operation>& operation) {
    if (!operation) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(operation->mutex_);
        if (operation->enqueued_ || operation->finished_) {
            return;
        }
        operation->enqueued_ = true;
    }
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->pending.push_back(operation);
    state_->spawnIfNeededLocked(state_);
}

std::shared_ptr<Operation> OperationQueue::addOperationWithBlock(std::function<void()> block) {
    auto operation = std::make_shared<BlockOperation>(std::move(block));
    addOperation(operation);
    return operation;
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    std::vector<std::shared_ptr<Operation>> all(state_->running.begin(), state_->running.end());
    all.insert(all.end(), state_->pending.begin(), state_->pending.end());
    return all;
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->running.size() + state_->pending.size();
}

void OperationQueue::cancelAllOperations() {
    for (const auto& operation : operations()) {
        operation->cancel();
    }
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->changed.wait(
        lock, [&] { return state_->running.empty() && (state_->pending.empty() || state_->suspended); });
}
