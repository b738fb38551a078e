/*
 * Gives one interface to two kinds of queue: the main one, which has no OperationQueue and posts
 * to the main run loop, and the others, which hand blocks to their own OperationQueue. An empty
 * queue_ is what tells them apart in each method.
 */
#include "platform/foundation/DispatchQueue.h"

#include <condition_variable>

#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"

// A limit of one running operation is what makes the queue serial.
DispatchQueue::DispatchQueue(std::string label) : DispatchQueue(std::move(label), 1) {}

DispatchQueue::DispatchQueue(std::string label, int concurrency)
    : label_(std::move(label)), queue_(std::make_shared<OperationQueue>()) {
    queue_->setName(label_);
    queue_->setMaxConcurrentOperationCount(concurrency);
}

DispatchQueue::DispatchQueue(MainTag) : label_("main") {}

DispatchQueue::~DispatchQueue() = default;

DispatchQueue& DispatchQueue::main() {
    static DispatchQueue queue{MainTag{}};
    return queue;
}

DispatchQueue& DispatchQueue::global() {
    static DispatchQueue queue("global", OperationQueue::DefaultMaxConcurrentOperationCount);
    return queue;
}

void DispatchQueue::async(Block block) {
    if (!queue_) {
        RunLoop::main().post(std::move(block));
        return;
    }
    queue_->addOperationWithBlock(std::move(block));
}

void DispatchQueue::after(double seconds, Block block) {
    if (!queue_) {
        RunLoop::main().performAfter(seconds, std::move(block));
        return;
    }
    // A queue gone by then drops the block.
    std::weak_ptr<OperationQueue> weakQueue = queue_;
    RunLoop::main().performAfter(seconds, [weakQueue, block = std::move(block)]() mutable {
        if (auto queue = weakQueue.lock()) {
            queue->addOperationWithBlock(std::move(block));
        }
    });
}

void DispatchQueue::sync(Block block) {
    // Waiting here would block the one thread that could run the posted block. Likewise, a block
    // on a serial queue must not call sync on that queue.
    if (!queue_ && RunLoop::main().isCurrentThread()) {
        block();
        return;
    }
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    async([&] {
        block();
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        // Notified under the lock, so the waiter can't return and destroy these local variables
        // before the call has finished.
        doneChanged.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex);
    doneChanged.wait(lock, [&] { return done; });
}
