#include "engine/transport/Clock.h"

#include <algorithm>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <vector>

namespace core::tarnel {

namespace {

class SteadyClock : public Clock {
  public:
    int64_t now() const override {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    bool isSteady() const override { return true; }
};

}  // namespace

Clock& Clock::steady() {
    static SteadyClock clock;
    return clock;
}

void Clock::post(const std::shared_ptr<Wait>& wait, int error) {
    auto handler = std::move(wait->handler);
    wait->handler = nullptr;
    if (handler)
        boost::asio::post(*wait->ioService, [wait, handler = std::move(handler), error] {
            handler(wait->cancelled ? Timer::abortedError() : error);
        });
}

void Clock::fireDue() {
    const int64_t current = now();
    // Earlier deadlines fire first; equal deadlines in arming order.
    std::vector<std::shared_ptr<Wait>> due;
    for (auto it = waits_.begin(); it != waits_.end();) {
        if ((*it)->deadline <= current) {
            (*it)->clock = nullptr;
            due.push_back(*it);
            it = waits_.erase(it);
        } else {
            ++it;
        }
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a->deadline < b->deadline; });
    for (const auto& wait : due)
        post(wait, 0);
}

ManualClock::~ManualClock() {
    auto waits = std::move(waits_);
    waits_.clear();
    for (auto& wait : waits) {
        wait->clock = nullptr;
        wait->handler = nullptr;
    }
}

void ManualClock::advance(int64_t microseconds) {
    now_ += std::max<int64_t>(microseconds, 0);
    fireDue();
}

size_t ManualClock::pendingWaits() const {
    return waits_.size();
}

struct Timer::Steady {
    explicit Steady(boost::asio::io_context& ioService) : timer(ioService) {}
    boost::asio::steady_timer timer;
};

Timer::Timer(boost::asio::io_context& ioService, Clock& clock) : ioService_(ioService), clock_(clock) {
    if (clock_.isSteady())
        steady_ = std::make_unique<Steady>(ioService_);
}

Timer::~Timer() {
    cancel();
}

int Timer::abortedError() {
    return boost::asio::error::operation_aborted;
}

void Timer::expiresAfter(int64_t microseconds) {
    expiresAt(clock_.now() + microseconds);
}

void Timer::expiresAt(int64_t deadline) {
    cancel();
    if (steady_)
        steady_->timer.expires_at(std::chrono::steady_clock::time_point(std::chrono::microseconds(deadline)));
    deadline_ = deadline;
}

void Timer::asyncWait(std::function<void(int error)> handler) {
    if (wait_)
        cancel();
    wait_ = std::make_shared<Clock::Wait>();
    if (steady_) {
        // The steady timer cannot take back an expiry whose handler is already queued.
        steady_->timer.async_wait(
            [wait = wait_, handler = std::move(handler)](const boost::system::error_code& error) {
                handler(wait->cancelled && !error ? abortedError() : error.value());
            });
        return;
    }
    wait_->deadline = deadline_;
    wait_->ioService = &ioService_;
    wait_->clock = &clock_;
    wait_->handler = std::move(handler);
    clock_.waits_.push_back(wait_);
    if (deadline_ <= clock_.now())
        clock_.fireDue();
}

void Timer::cancel() {
    if (steady_)
        steady_->timer.cancel();
    if (!wait_)
        return;
    auto wait = std::move(wait_);
    wait_.reset();
    wait->cancelled = true;
    if (wait->clock == nullptr)
        return;
    wait->clock->waits_.remove(wait);
    wait->clock->post(wait, abortedError());
}

}  // namespace core::tarnel
