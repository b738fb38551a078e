#pragma once
// Closures run on the main run loop, on a shared concurrent background queue or on a serial queue of one's
// own, in the shape of the phone's dispatch queues.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class OperationQueue;

class DispatchQueue {
  public:
    using Block = std::function<void()>;

    // Serial: blocks run one at a time, in the order given.
    explicit DispatchQueue(std::string label);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    // Blocks run as posts on RunLoop::main().
    static DispatchQueue& main();
    // Shared, concurrent, on background threads.
    static DispatchQueue& global();

    const std::string& label() const { return label_; }

    void async(Block block);
    // Runs `block` on this queue `seconds` from now, timed by the main run loop's clock (so tests move it
    // with the manual clock).
    void after(double seconds, Block block);
    // Runs `block` on this queue and waits for it; on the main queue from the main thread it runs at once.
    void sync(Block block);

    // Runs `block` the first time it is called with `token`, never again; safe from any thread.
    static void once(std::once_flag& token, const Block& block) { std::call_once(token, block); }

  private:
    struct MainTag {};
    explicit DispatchQueue(MainTag);
    DispatchQueue(std::string label, int concurrency);

    std::string label_;
    // Empty for the main queue.
    std::shared_ptr<OperationQueue> queue_;
};
