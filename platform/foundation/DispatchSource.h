#pragma once
// A timer source in the shape of the phone's dispatch timer sources: it is made suspended, fires its
// handler on its queue at the start time and then every interval once resumed, and goes on until cancelled
// or destroyed. Suspending and resuming nest: it runs while resumes outnumber suspends. Firings due while
// it is suspended are not lost but merge into one, delivered when it is resumed. Timed by the main run
// loop's clock; call it from the main thread.

#include <functional>
#include <memory>

class DispatchQueue;
class Timer;

class DispatchSourceTimer {
  public:
    using Block = std::function<void()>;

    explicit DispatchSourceTimer(DispatchQueue& queue);
    // Stops firing; the cancel handler does not run.
    ~DispatchSourceTimer();
    DispatchSourceTimer(const DispatchSourceTimer&) = delete;
    DispatchSourceTimer& operator=(const DispatchSourceTimer&) = delete;

    // First firing `start` seconds from now, then every `interval` seconds (only once when it is 0 or less).
    // Setting it again starts the schedule afresh.
    void setTimer(double start, double interval);
    void setEventHandler(Block handler);
    // Runs on the queue once the source is cancelled.
    void setCancelHandler(Block handler);

    void resume();
    void suspend();
    bool isSuspended() const;
    // For good: no firing after this, pending ones included.
    void cancel();
    bool isCancelled() const;

  private:
    struct State;
    void schedule();
    static void fire(DispatchQueue& queue, const std::weak_ptr<State>& weak);

    DispatchQueue& queue_;
    std::shared_ptr<State> state_;
};
