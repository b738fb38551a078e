#include <glog/logging.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>

#include "source/rtmfpstack/include/hostinghandler.h"

#include "source/rtmfpstack/sources/clock.h"

namespace rtmfplib::impl {

struct hosting_timer::impl_t {
    explicit impl_t(boost::asio::io_context& io) : timer(io) {}
    // Cleared by the next arming, a cancel or the timer's end: the steady timer cannot take back a wait
    // that already fell due and waits its turn in the poll, and that wait then completes without error.
    std::shared_ptr<bool> current;
    boost::asio::steady_timer timer;
};

hosting_timer::hosting_timer(boost::asio::io_context& io) : impl_(std::make_unique<impl_t>(io)) {}

hosting_timer::~hosting_timer() {
    cancel();
}

void hosting_timer::arm(uint32_t ms, std::function<void()> expired) {
    cancel();
    impl_->current = std::make_shared<bool>(true);
    impl_->timer.expires_after(std::chrono::milliseconds(ms));
    impl_->timer.async_wait(
        [current = impl_->current, expired = std::move(expired)](boost::system::error_code ec) {
            if (!ec && *current)
                expired();
        });
}

void hosting_timer::cancel() {
    if (impl_->current)
        *impl_->current = false;
    impl_->current.reset();
    impl_->timer.cancel();
}

hosting_handler_t::hosting_handler_t(boost::asio::io_context& io,
                                     std::function<void(delay_hosting&)> remaining, const clock* clk)
    : remaining_(std::move(remaining)),
      clk_(clk ? clk : &clock::system()),
      start_(clk_->now()),
      deadline_(start_),
      timer_(io) {
    outputs(released);
}

hosting_handler_t::~hosting_handler_t() {
    timer_.cancel();
}

int64_t hosting_handler_t::now_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clk_->now() - start_).count();
}

int32_t hosting_handler_t::ms_to_deadline() const {
    return static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - clk_->now()).count());
}

void hosting_handler_t::arm(int32_t ms) {
    deadline_ = clk_->now() + std::chrono::milliseconds(ms);
    timer_.arm(static_cast<uint32_t>(ms), [this] { fired_ = true; });
}

int hosting_handler_t::host(delay_hosting* d) {
    int32_t delay = d->delay;
    if (delay <= 4) {
        if (delay < 0)
            LOG(WARNING) << "hosting task request a delay time less than zero: " << delay;
        d->delay = delay = 5;
    }
    int32_t step = std::min(delay, DELAY_MAX);
    // A record due less than a second before the armed deadline waits for it: fewer re-armings.
    if (heap_.empty() || ms_to_deadline() > delay + 1000)
        arm(step);
    d->delay -= step;
    d->due = now_ms() + step;
    heap_.push(d);
    return 0;
}

void hosting_handler_t::expire() {
    int64_t now = now_ms();
    while (!heap_.empty()) {
        delay_hosting* d = heap_.top();
        if (now < d->due) {
            arm(static_cast<int32_t>(d->due - now));
            return;
        }
        heap_.pop();
        remaining_(*d);
        if (d->delay <= 5) {
            d->delay = 0;
            released.push(d);
            released.fire();
            continue;
        }
        int32_t step = std::min(d->delay, DELAY_MAX);
        d->delay -= step;
        d->due = now + step;
        heap_.push(d);
    }
}

void hosting_handler_t::exit() {
    while (!heap_.empty()) {
        delay_hosting* d = heap_.top();
        heap_.pop();
        released.recycle(d);
    }
    fired_ = false;
    timer_.cancel();
}

}  // namespace rtmfplib::impl
