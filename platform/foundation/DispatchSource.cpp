/*
 * Timing happens on the main run loop and handlers run on the source's queue. setTimer arms a
 * timer whose ticks pass through the suspension check and then fire, which posts the handler.
 * Everything the callbacks need lives in a shared State that they hold weakly, so destroying the
 * source ends them. A new source needs one resume before its handler can run.
 */
#include "platform/foundation/DispatchSource.h"

#include <atomic>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"

struct DispatchSourceTimer::State {
    Block handler;
    Block cancelHandler;
    std::shared_ptr<Timer> timer;
    double start = -1;
    double interval = 0;
    // Made suspended, as on the phone.
    int suspensions = 1;
    // Set by a tick that came while suspended. Being a flag, it folds many missed ticks into one
    // firing on resume.
    bool missed = false;
    // Atomic because the posted block reads it on the queue's thread while cancel may set it from
    // another.
    std::atomic<bool> cancelled{false};
};

// Posts the handler to the queue; a source cancelled or gone by the time it runs fires no more.
void DispatchSourceTimer::fire(DispatchQueue& queue, const std::weak_ptr<State>& weak) {
    queue.async([weak] {
        auto state = weak.lock();
        if (state && !state->cancelled && state->handler) {
            state->handler();
        }
    });
}

DispatchSourceTimer::DispatchSourceTimer(DispatchQueue& queue)
    : queue_(queue), state_(std::make_shared<State>()) {}

// Stops the timer but, unlike cancel, does not run the cancel handler.
DispatchSourceTimer::~DispatchSourceTimer() {
    state_->cancelled = true;
    if (state_->timer) {
        state_->timer->invalidate();
    }
}

void DispatchSourceTimer::setTimer(double start, double interval) {
    state_->start = start;
    state_->interval = interval;
    state_->missed = false;
    schedule();
}

void DispatchSourceTimer::setEventHandler(Block handler) {
    state_->handler = std::move(handler);
}

void DispatchSourceTimer::setCancelHandler(Block handler) {
    state_->cancelHandler = std::move(handler);
}

void DispatchSourceTimer::schedule() {
    if (state_->timer) {
        state_->timer->invalidate();
        state_->timer.reset();
    }
    // A negative start, which is also the initial value, leaves the source without a timer.
    if (state_->cancelled || state_->start < 0) {
        return;
    }
    std::weak_ptr<State> weak = state_;
    // Used only after the state is found alive. The queue itself must outlive the source.
    DispatchQueue* queue = &queue_;
    auto tick = [weak, queue] {
        auto state = weak.lock();
        if (!state || state->cancelled) {
            return;
        }
        if (state->suspensions > 0) {
            state->missed = true;
            return;
        }
        fire(*queue, weak);
    };
    double start = state_->start;
    double interval = state_->interval;
    // The first tick is a one-shot; a positive interval then puts a repeating timer in the same
    // field, so invalidating state_->timer stops whichever is current. Start 2 and interval 5 tick
    // at about 2, 7 and 12 seconds.
    state_->timer = RunLoop::main().performAfter(start, [weak, tick, interval] {
        auto state = weak.lock();
        if (!state) {
            return;
        }
        if (interval > 0) {
            state->timer = RunLoop::main().scheduleTimer(interval, true, [tick](Timer&) { tick(); });
        }
        tick();
    });
}

void DispatchSourceTimer::resume() {
    if (state_->cancelled || state_->suspensions == 0) {
        return;
    }
    // Suspensions nest: after two calls to suspend, only the second resume lets ticks through
    // again.
    if (--state_->suspensions == 0 && state_->missed) {
        state_->missed = false;
        fire(queue_, state_);
    }
}

void DispatchSourceTimer::suspend() {
    if (!state_->cancelled) {
        ++state_->suspensions;
    }
}

bool DispatchSourceTimer::isSuspended() const {
    return state_->suspensions > 0;
}

void DispatchSourceTimer::cancel() {
    if (state_->cancelled) {
        return;
    }
    // Set before anything else so that handler blocks already queued do nothing when they run. The
    // early return above keeps the cancel handler from being posted again by a later call.
    state_->cancelled = true;
    if (state_->timer) {
        state_->timer->invalidate();
        state_->timer.reset();
    }
    if (state_->cancelHandler) {
        queue_.async(state_->cancelHandler);
    }
}

bool DispatchSourceTimer::isCancelled() const {
    return state_->cancelled;
}
