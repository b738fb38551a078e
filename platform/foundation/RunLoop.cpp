/*
 * Tasks wait in a deque and timers in a map sorted by fire time, both under one mutex. runOne
 * takes a single ready item and runs it with the mutex released; runUntilIdle, advance and
 * runUntil are loops around it. Callbacks may therefore post, schedule or invalidate freely, and
 * the loops look at the queues afresh after each one. Timers keep no lock of their own: they find
 * the loop through its anchor and borrow its mutex.
 */
#include "platform/foundation/RunLoop.h"

#include <chrono>

namespace {
double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

namespace {
// The smallest repeating interval, as on the phone.
constexpr double kMinimumRepeatInterval = 0.0001;
}  // namespace

void Timer::invalidate() {
    auto anchor = loop_.lock();
    if (!anchor) {
        return;
    }
    RunLoop* loop = *anchor;
    std::lock_guard<std::mutex> lock(loop->mutex_);
    // A repeating timer is queued again before its action runs, so calling this from inside the
    // action removes the next firing. A one-shot timer is already invalid by then, and the call
    // does nothing.
    if (valid_) {
        valid_ = false;
        loop->removeTimerLocked(*this);
    }
}

bool Timer::isValid() const {
    auto anchor = loop_.lock();
    if (!anchor) {
        return false;
    }
    std::lock_guard<std::mutex> lock((*anchor)->mutex_);
    return valid_;
}

double Timer::fireDate() const {
    auto anchor = loop_.lock();
    if (!anchor) {
        return fireDate_;
    }
    std::lock_guard<std::mutex> lock((*anchor)->mutex_);
    return fireDate_;
}

RunLoop::RunLoop()
    : origin_(steadySeconds()),
      owner_(std::this_thread::get_id()),
      anchor_(std::make_shared<RunLoop*>(this)) {}

RunLoop::~RunLoop() {
    anchor_.reset();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [key, timer] : timers_) {
        timer->valid_ = false;
    }
}

RunLoop& RunLoop::main() {
    static RunLoop loop;
    return loop;
}

void RunLoop::post(Task task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(double interval, bool repeats,
                                              std::function<void(Timer&)> action) {
    if (interval < 0) {
        interval = 0;
    }
    // With an interval of 0 the next firing would be due at once, and runUntilIdle would never
    // finish on a manual clock that stands still.
    if (repeats && interval < kMinimumRepeatInterval) {
        interval = kMinimumRepeatInterval;
    }
    std::shared_ptr<Timer> timer(new Timer(anchor_, interval, repeats, std::move(action)));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        timer->fireDate_ = (manual_ ? manualNow_ : realNow()) + interval;
        // The key breaks ties: timers with equal fire dates fire in the order they were queued,
        // and neither replaces the other in the map.
        timer->key_ = nextKey_++;
        timers_.emplace(std::make_pair(timer->fireDate_, timer->key_), timer);
    }
    wake_.notify_all();
    return timer;
}

std::shared_ptr<Timer> RunLoop::performAfter(double delay, Task task) {
    return scheduleTimer(delay, false, [task = std::move(task)](Timer&) { task(); });
}

double RunLoop::realNow() const {
    return steadySeconds() - origin_;
}

double RunLoop::now() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return manual_ ? manualNow_ : realNow();
}

void RunLoop::setManualClock(bool manual) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (manual == manual_) {
        return;
    }
    // Keep pending timers at the same distance from "now" across the switch.
    double from = manual_ ? manualNow_ : realNow();
    manual_ = manual;
    if (manual) {
        manualNow_ = 0;
    }
    // Example: switching to manual at real time 12 with a timer due at 15 gives from = 12 and to =
    // 0, so the timer moves to 3. Map keys cannot be changed in place, hence the rebuilt map.
    double to = manual_ ? manualNow_ : realNow();
    decltype(timers_) moved;
    for (auto& [key, timer] : timers_) {
        timer->fireDate_ = timer->fireDate_ - from + to;
        moved.emplace(std::make_pair(timer->fireDate_, timer->key_), timer);
    }
    timers_ = std::move(moved);
}

bool RunLoop::isManualClock() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return manual_;
}

// Expects the mutex held. The entry is found by fire date and key, so code that changes either
// must take the timer out of the map and insert it again.
void RunLoop::removeTimerLocked(Timer& timer) {
    timers_.erase(std::make_pair(timer.fireDate_, timer.key_));
}

// Enters and returns with the lock held but drops it around the callback, so callers must not keep
// iterators or queue state across a call. False means nothing was ready.
bool RunLoop::runOne(std::unique_lock<std::mutex>& lock) {
    double current = manual_ ? manualNow_ : realNow();
    bool timerDue = !timers_.empty() && timers_.begin()->first.first <= current;
    // Tasks go first, except that a due timer gets its turn after a task. Three tasks and one due
    // one-shot timer run as task, timer, task, task.
    if (!tasks_.empty() && !(timerDue && ranTask_)) {
        ranTask_ = true;
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        // Released outside the lock: what the task held may use the loop as it goes.
        task = nullptr;
        lock.lock();
        return true;
    }
    ranTask_ = false;
    if (timerDue) {
        // This reference keeps the timer alive while its action runs, even when the map held the
        // last other one.
        auto timer = timers_.begin()->second;
        timers_.erase(timers_.begin());
        if (timer->repeats_) {
            // A repeating timer keeps its cadence; a late loop does not fire it several times in a row.
            double next = timer->fireDate_ + timer->interval_;
            // Example: a 1 s timer due at 5.0 but run at 7.5 would next be due at 6.0, already
            // past, so it is set to 8.5.
            if (next <= current) {
                next = current + timer->interval_;
            }
            timer->fireDate_ = next;
            timer->key_ = nextKey_++;
            timers_.emplace(std::make_pair(timer->fireDate_, timer->key_), timer);
        } else {
            timer->valid_ = false;
        }
        lock.unlock();
        timer->action_(*timer);
        // Dropped before locking again: if this is the last reference, whatever the action
        // captured is destroyed here and may call the loop.
        timer.reset();
        lock.lock();
        return true;
    }
    return false;
}

std::size_t RunLoop::runUntilIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    std::size_t count = 0;
    while (runOne(lock)) {
        ++count;
    }
    return count;
}

void RunLoop::advance(double seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!manual_) {
        while (runOne(lock)) {
        }
        return;
    }
    // A negative step counts as zero. From 0, advance(2.5) with a timer repeating every second
    // fires it at 1 and 2 and leaves the clock at 2.5.
    double target = manualNow_ + (seconds > 0 ? seconds : 0);
    for (;;) {
        while (!tasks_.empty()) {
            runOne(lock);
        }
        if (timers_.empty() || timers_.begin()->first.first > target) {
            break;
        }
        double due = timers_.begin()->first.first;
        // A timer that is already overdue must not pull the clock back.
        if (due > manualNow_) {
            manualNow_ = due;
        }
        runOne(lock);
    }
    manualNow_ = target;
    while (runOne(lock)) {
    }
}

bool RunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
    // Measured on the real clock even in manual mode, so the time-out still works when the loop's
    // own time stands still.
    double deadline = steadySeconds() + timeoutSeconds;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        while (runOne(lock)) {
            lock.unlock();
            bool finished = done();
            lock.lock();
            if (finished) {
                return true;
            }
            // Work that keeps itself ready (a task that re-posts itself) must not hold off the time-out.
            if (steadySeconds() >= deadline) {
                return false;
            }
        }
        lock.unlock();
        bool finished = done();
        lock.lock();
        if (finished) {
            return true;
        }
        if (!tasks_.empty()) {
            // Posted while `done` ran unlocked: its wake-up has already gone by.
            continue;
        }
        double left = deadline - steadySeconds();
        if (left <= 0) {
            return false;
        }
        double wait = left;
        // On the manual clock waiting brings no timer closer, so only a notification or the
        // time-out ends the wait.
        if (!manual_ && !timers_.empty()) {
            double untilTimer = timers_.begin()->first.first - realNow();
            if (untilTimer < wait) {
                wait = untilTimer > 0 ? untilTimer : 0;
            }
        }
        wake_.wait_for(lock, std::chrono::duration<double>(wait));
    }
}

void RunLoop::runFor(double seconds) {
    runUntil([] { return false; }, seconds);
}

bool RunLoop::isCurrentThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return owner_ == std::this_thread::get_id();
}

void RunLoop::bindToCurrentThread() {
    std::lock_guard<std::mutex> lock(mutex_);
    owner_ = std::this_thread::get_id();
}

void RunLoop::reset() {
    // Declared outside the locked block so that the dropped callbacks are destroyed after the
    // mutex is released; their captures may call the loop.
    std::deque<Task> tasks;
    decltype(timers_) timers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks.swap(tasks_);
        timers.swap(timers_);
        for (auto& [key, timer] : timers) {
            timer->valid_ = false;
        }
        manual_ = false;
        manualNow_ = 0;
    }
}
