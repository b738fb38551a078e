#pragma once
// A unit of work for an OperationQueue. Subclasses override main(); those whose work finishes later (on
// another thread or the run loop) override start() and report their state with setExecuting/setFinished.
// State changes ("isExecuting", "isFinished", "isCancelled") are announced to state observers after the
// change, on the thread that made it.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

class Operation : public std::enable_shared_from_this<Operation> {
  public:
    using StateObserver = std::function<void(Operation&, const std::string& key)>;

    Operation() = default;
    // A copy starts afresh: not started, not cancelled, no observers, no completion block; subclasses copy
    // their own fields.
    Operation(const Operation& other);
    Operation& operator=(const Operation&) = delete;
    virtual ~Operation();

    // Runs main() unless cancelled, moving through executing to finished.
    virtual void start();
    virtual void main() {}
    virtual bool isAsynchronous() const { return false; }

    // Marks the operation cancelled; its work looks at isCancelled() to stop early. An operation cancelled
    // before it starts finishes without running main().
    virtual void cancel();
    bool isCancelled() const;
    bool isExecuting() const;
    bool isFinished() const;

    // Blocks until the operation has finished and its observers and completion block have run.
    void waitUntilFinished();
    // Runs once, after the operation has finished, on the thread that finished it.
    void setCompletionBlock(std::function<void()> block);

    std::uint64_t addStateObserver(StateObserver observer);
    void removeStateObserver(std::uint64_t id);

  protected:
    void setExecuting(bool executing);
    void setFinished(bool finished);

  private:
    friend class OperationQueue;
    void notify(const std::string& key);

    mutable std::mutex mutex_;
    std::condition_variable finishedChanged_;
    bool cancelled_ = false;
    bool executing_ = false;
    bool finished_ = false;
    bool enqueued_ = false;
    // Finished, and the finish fully announced.
    bool settled_ = false;
    std::function<void()> completionBlock_;
    std::map<std::uint64_t, StateObserver> observers_;
    std::uint64_t nextObserver_ = 1;
};
