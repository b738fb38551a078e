#pragma once
// Runs operations on background threads, at most maxConcurrentOperationCount at a time (1 makes a serial
// queue, which runs them in the order added). A suspended queue starts nothing new until resumed. A queue
// that is destroyed while not suspended first lets its operations finish; one destroyed while suspended
// drops those that have not started.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Operation.h"

class OperationQueue {
  public:
    // The count a queue starts with: as many at a time as the system allows.
    static constexpr int DefaultMaxConcurrentOperationCount = 64;

    OperationQueue();
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void setName(std::string name);
    std::string name() const;

    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;

    void setSuspended(bool suspended);
    bool isSuspended() const;

    // Adding an operation that is already finished or already in a queue does nothing.
    void addOperation(const std::shared_ptr<Operation>& operation);
    std::shared_ptr<Operation> addOperationWithBlock(std::function<void()> block);

    // Operations added and not yet finished, in the order added.
    std::vector<std::shared_ptr<Operation>> operations() const;
    std::size_t operationCount() const;

    void cancelAllOperations();
    // Blocks until every operation added so far (and any added meanwhile) has finished. On a suspended
    // queue it returns once nothing runs, as the operations left cannot start.
    void waitUntilAllOperationsAreFinished();

  private:
    struct State;
    std::shared_ptr<State> state_;
};
