#pragma once
// The main run loop: work posted from any thread and timers, run on the one main thread. Tests switch it to
// a manual clock, on which time moves only through advance(), so timers fire without sleeping.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

class RunLoop;

// A one-shot or repeating timer on a run loop. Invalidating it (from any thread) stops further firing; a
// timer may outlive its loop, and then answers as invalid.
class Timer {
  public:
    void invalidate();
    bool isValid() const;
    bool repeats() const { return repeats_; }
    double interval() const { return interval_; }
    // Run-loop time of the next firing.
    double fireDate() const;

  private:
    friend class RunLoop;
    Timer(std::weak_ptr<RunLoop*> loop, double interval, bool repeats, std::function<void(Timer&)> action)
        : loop_(std::move(loop)), interval_(interval), repeats_(repeats), action_(std::move(action)) {}

    // Empty once the loop is gone.
    std::weak_ptr<RunLoop*> loop_;
    double interval_;
    bool repeats_;
    std::function<void(Timer&)> action_;
    bool valid_ = true;
    double fireDate_ = 0;
    std::uint64_t key_ = 0;
};

class RunLoop {
  public:
    using Task = std::function<void()>;

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The process's main loop, bound to the thread that first asks for it.
    static RunLoop& main();

    // Queues a task; safe from any thread. Tasks run in the order posted.
    void post(Task task);

    // A timer firing `interval` seconds from now, then every `interval` seconds when `repeats` (a repeating
    // interval below 0.1 ms is raised to 0.1 ms, so such a timer cannot starve the loop).
    std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats, std::function<void(Timer&)> action);
    // Runs `task` once after `delay` seconds; invalidate the returned timer to cancel it.
    std::shared_ptr<Timer> performAfter(double delay, Task task);

    // Seconds on the loop's clock: real monotonic time, or the manual clock's position.
    double now() const;
    void setManualClock(bool manual);
    bool isManualClock() const;
    // Moves the manual clock forward, firing due timers in time order with posted work run between them; each
    // timer sees now() at its own fire date. On the real clock it only runs what is ready.
    void advance(double seconds);

    // Runs posted tasks and due timers until nothing is ready; returns how many ran.
    std::size_t runUntilIdle();
    // Runs the loop, waiting for posts and timers, until `done` holds or `timeoutSeconds` of real time pass.
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds);
    // Runs the loop for `seconds` of real time.
    void runFor(double seconds);

    bool isCurrentThread() const;
    void bindToCurrentThread();
    // Drops all queued tasks and timers and returns to the real clock (between tests).
    void reset();

  private:
    friend class Timer;
    bool runOne(std::unique_lock<std::mutex>& lock);
    void removeTimerLocked(Timer& timer);
    double realNow() const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    std::map<std::pair<double, std::uint64_t>, std::shared_ptr<Timer>> timers_;
    std::uint64_t nextKey_ = 1;
    // Whether the last item run was a posted task: a due timer goes next, so a steady stream of posts on a
    // slow machine cannot hold timers off for good.
    bool ranTask_ = false;
    bool manual_ = false;
    double manualNow_ = 0;
    double origin_;
    std::thread::id owner_;
    // Timers reach their loop through this; it goes away with the loop.
    std::shared_ptr<RunLoop*> anchor_;
};
