/*
 * Tests the operation queue, the life cycle of single operations and the dispatch queues.
 * Operations run on other threads, so the tests steer them with gates, suspended queues and
 * condition variables instead of sleeping. Blocks capture local variables by reference, so a test
 * has to wait for its queue, or let it be destroyed, before those variables go. The dispatch tests
 * put the main run loop on a manual clock, so time passes only when a test advances it.
 */
#include "platform/foundation/OperationQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/BlockOperation.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

namespace {

// Lets a test hold operations inside main() until it opens the gate.
class Gate {
  public:
    void open() {
        // Setting the flag under the lock keeps a waiter from missing the wake-up between its
        // check and going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void pass() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition covers both spurious wake-ups and a gate that is already open. A gate
        // never closes again, so later calls return at once.
        changed_.wait(lock, [&] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

TEST(OperationQueueTest, SerialQueueRunsInOrderOneAtATime) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    for (int i = 0; i < 20; ++i) {
        queue.addOperationWithBlock([&, i] {
            // Counts the blocks inside at this moment; the peak must stay at 1 for a serial queue.
            int now = ++inside;
            mostInside = std::max(mostInside.load(), now);
            {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(i);
            }
            --inside;
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(mostInside.load(), 1);
    ASSERT_EQ(order.size(), 20u);
    // The blocks record 0 to 19 as they run, so a sorted list means they ran in the order they
    // were added.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST(OperationQueueTest, ConcurrentQueueRunsUpToItsLimitAtOnce) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(3);
    Gate gate;
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    std::mutex mutex;
    std::condition_variable changed;
    for (int i = 0; i < 6; ++i) {
        queue.addOperationWithBlock([&] {
            int now = ++inside;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Reading the peak and storing a new one are two steps, so with several blocks at
                // work they need the lock. It also pairs the change with the wait below.
                mostInside = std::max(mostInside.load(), now);
                changed.notify_all();
            }
            // Keeps each block inside until the test has seen three. Otherwise one could finish
            // before the next began, and the peak would prove nothing.
            gate.pass();
            --inside;
        });
    }
    {
        // Three start side by side (the queue does not serialise them)...
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return mostInside.load() == 3; });
    }
    gate.open();
    queue.waitUntilAllOperationsAreFinished();
    // ...and never more than three.
    EXPECT_EQ(mostInside.load(), 3);
}

TEST(OperationQueueTest, OperationCancelledBeforeItStartsFinishesWithoutRunning) {
    OperationQueue queue;
    // Holds both operations back, so that the cancel is sure to arrive before the first one
    // starts.
    queue.setSuspended(true);
    std::atomic<int> ran{0};
    auto first = queue.addOperationWithBlock([&] { ++ran; });
    auto second = queue.addOperationWithBlock([&] { ++ran; });
    std::vector<std::string> notices;
    std::mutex mutex;
    first->addStateObserver([&](Operation&, const std::string& key) {
        std::lock_guard<std::mutex> lock(mutex);
        notices.push_back(key);
    });
    first->cancel();
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(first->isCancelled());
    EXPECT_TRUE(first->isFinished());
    EXPECT_FALSE(first->isExecuting());
    // Only the second block ran.
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(second->isFinished());
    // A cancelled operation still has to pass through the queue to become finished, but it never
    // reports that it was executing.
    EXPECT_EQ(notices, (std::vector<std::string>{"isCancelled", "isFinished"}));
}

TEST(OperationQueueTest, CancelAllLetsRunningWorkSeeTheFlag) {
    OperationQueue queue;
    Gate started;
    Gate release;
    std::atomic<bool> sawCancel{false};
    // Tells the test that it is running, waits to be released and only then reads the cancel flag,
    // so the cancel falls in the middle of its work.
    struct Watching : Operation {
        Gate* started;
        Gate* release;
        std::atomic<bool>* sawCancel;
        void main() override {
            started->open();
            release->pass();
            *sawCancel = isCancelled();
        }
    };
    auto op = std::make_shared<Watching>();
    op->started = &started;
    op->release = &release;
    op->sawCancel = &sawCancel;
    queue.addOperation(op);
    started.pass();
    EXPECT_TRUE(op->isExecuting());
    // Cancelling a running operation only sets its flag; the work goes on until main() returns.
    queue.cancelAllOperations();
    release.open();
    op->waitUntilFinished();
    EXPECT_TRUE(sawCancel.load());
}

// Reports its own state, finishing later from another thread, as extraction operations do.
class LaterOperation : public Operation {
  public:
    // Returns while the work is still going on, so the queue must rely on the reported state. A
    // cancelled operation has to report finished here as well, or a queue waiting for it would
    // never be done.
    void start() override {
        if (isCancelled()) {
            setFinished(true);
            return;
        }
        // Set before the thread starts; the other way round, the worker's false could be
        // overwritten by this true.
        setExecuting(true);
        worker_ = std::thread([this] {
            setExecuting(false);
            setFinished(true);
        });
    }
    // The worker uses this object, so it must end first. Destroying a thread that is still
    // joinable would also terminate the program.
    ~LaterOperation() override {
        if (worker_.joinable()) {
            worker_.join();
        }
    }

  private:
    std::thread worker_;
};

TEST(OperationQueueTest, OperationOverridingStartHoldsItsSlotUntilItReportsFinished) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    auto later = std::make_shared<LaterOperation>();
    std::vector<std::string> notices;
    std::mutex mutex;
    later->addStateObserver([&](Operation& op, const std::string& key) {
        // Reports come from the thread that calls start() and from the worker, so the list needs a
        // lock.
        std::lock_guard<std::mutex> lock(mutex);
        notices.push_back(
            key + "=" +
            (key == "isExecuting" ? std::to_string(op.isExecuting()) : std::to_string(op.isFinished())));
    });
    std::atomic<bool> laterFinishedFirst{false};
    queue.addOperation(later);
    // With a limit of one this block needs the slot of the first operation. It sees that operation
    // finished only if the slot is held beyond the return of start().
    queue.addOperationWithBlock([&] { laterFinishedFirst = later->isFinished(); });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(laterFinishedFirst.load());
    EXPECT_EQ(notices, (std::vector<std::string>{"isExecuting=1", "isExecuting=0", "isFinished=1"}));
}

TEST(OperationQueueTest, CompletionBlockRunsOnceAfterFinishing) {
    OperationQueue queue;
    auto op = std::make_shared<BlockOperation>([] {});
    std::atomic<int> completions{0};
    std::atomic<bool> finishedWhenCalled{false};
    // Capturing the pointer by reference avoids a cycle in which the operation would own itself
    // through its own block.
    op->setCompletionBlock([&] {
        finishedWhenCalled = op->isFinished();
        ++completions;
    });
    queue.addOperation(op);
    // Adding the same operation twice must not run it or its completion block a second time.
    queue.addOperation(op);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(completions.load(), 1);
    EXPECT_TRUE(finishedWhenCalled.load());
}

TEST(OperationQueueTest, DestroyedQueueFinishesWhatWasQueued) {
    std::atomic<int> ran{0};
    {
        OperationQueue queue;
        queue.setMaxConcurrentOperationCount(1);
        for (int i = 0; i < 5; ++i) {
            queue.addOperationWithBlock([&] { ++ran; });
        }
    }
    // Leaving the scope is the only wait here: the queue's destructor returns after all five
    // blocks have run. The counter lives outside the scope because they still use it.
    EXPECT_EQ(ran.load(), 5);
}

TEST(OperationQueueTest, SuspendedQueueDestroyedDropsUnstartedOperationsAsFinished) {
    std::shared_ptr<Operation> op;
    std::atomic<int> ran{0};
    {
        OperationQueue queue;
        queue.setSuspended(true);
        op = queue.addOperationWithBlock([&] { ++ran; });
        // The queue is suspended and the operation can't start, so this call must return without
        // waiting for it to run.
        queue.waitUntilAllOperationsAreFinished();
    }
    EXPECT_EQ(ran.load(), 0);
    // The dropped operation ends as both cancelled and finished, so code that waits on it isn't
    // left hanging.
    EXPECT_TRUE(op->isFinished());
    EXPECT_TRUE(op->isCancelled());
}

TEST(OperationQueueTest, CopyOfAnOperationStartsAfresh) {
    struct Counting : Operation {
        int value = 0;
    };
    Counting original;
    original.value = 7;
    original.cancel();
    original.start();
    // The copy takes the subclass's own data, here 7, but none of the state that cancelling and
    // starting left on the original.
    Counting copy(original);
    EXPECT_EQ(copy.value, 7);
    EXPECT_FALSE(copy.isCancelled());
    EXPECT_FALSE(copy.isFinished());
}

// The main loop is shared by the whole process, so it is reset before and after each test. It is
// bound to the test's thread, and its clock moves only through advance().
class DispatchQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().bindToCurrentThread();
        RunLoop::main().setManualClock(true);
    }
    void TearDown() override { RunLoop::main().reset(); }
};

TEST_F(DispatchQueueTest, MainAsyncAndAfterRunOnTheMainLoopByItsClock) {
    std::vector<std::string> order;
    // Queued first but due at 1, so it runs after the undelayed block.
    DispatchQueue::main().after(1, [&] { order.push_back("after1"); });
    DispatchQueue::main().async([&] { order.push_back("async"); });
    // Even without a delay nothing runs inside the call; the block waits for the loop to be
    // advanced.
    EXPECT_TRUE(order.empty());
    RunLoop::main().advance(0.5);
    EXPECT_EQ(order, (std::vector<std::string>{"async"}));
    // Two steps of 0.5 add up to exactly 1, so a block due at that very moment counts as due.
    RunLoop::main().advance(0.5);
    EXPECT_EQ(order, (std::vector<std::string>{"async", "after1"}));
}

TEST_F(DispatchQueueTest, AfterOnABackgroundQueueRunsThereWhenTheMainClockIsDue) {
    DispatchQueue queue("test.serial");
    std::atomic<bool> ran{false};
    std::thread::id ranOn;
    std::mutex mutex;
    std::condition_variable changed;
    // The main loop's clock decides when the block is due, but the queue's own thread runs it.
    queue.after(2, [&] {
        std::lock_guard<std::mutex> lock(mutex);
        ranOn = std::this_thread::get_id();
        ran = true;
        changed.notify_all();
    });
    RunLoop::main().advance(1);
    EXPECT_FALSE(ran.load());
    RunLoop::main().advance(1);
    std::unique_lock<std::mutex> lock(mutex);
    // Advancing to 2 only hands the block over to the other thread, so the test has to wait until
    // it has run.
    changed.wait(lock, [&] { return ran.load(); });
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST_F(DispatchQueueTest, SyncWaitsForTheBlockAndOnceRunsOnce) {
    DispatchQueue queue("test.sync");
    int value = 0;
    // A plain int is enough, because the call returns only after the block has finished.
    queue.sync([&] { value = 42; });
    EXPECT_EQ(value, 42);

    std::once_flag token;
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // Four threads race on one shared flag, and just one of them may run the block.
        threads.emplace_back([&] { DispatchQueue::once(token, [&] { ++calls; }); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(calls.load(), 1);
}

}  // namespace
