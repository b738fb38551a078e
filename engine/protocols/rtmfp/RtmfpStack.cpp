/*
 * Polls an RTMFP stack from an asio service and shares it through a weakly held, process-wide
 * holder. A step runs again at once while polling finds work, and otherwise after a growing idle
 * wait, which a wake-up on the stack's wait handle cuts short. Posted steps and timer waits own
 * the core, so it outlives its holder until a poll sees the stack stopped. The holder's destructor
 * merely asks for that stop.
 */
#include "engine/protocols/rtmfp/RtmfpStack.h"

#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <mutex>

#include "engine/front/common/Log.h"
#include "engine/protocols/base/Clock.h"
#include "source/rtmfpstack/sources/clock.h"
#include "source/rtmfpstack/sources/stack_v1.h"

namespace protocol::rtmfp {

using core::common::Log;

namespace {

std::mutex& holderMutex() {
    static std::mutex mutex;
    return mutex;
}

// Weak, so that this static does not itself keep the stack running: once the last outside owner
// lets go, lock() gives null and instance() makes a new holder.
std::weak_ptr<RtmfpStackHolder>& liveHolder() {
    static std::weak_ptr<RtmfpStackHolder> holder;
    return holder;
}

}  // namespace

// A copy of the stack's wait handle on the engine's service: the stack keeps and closes its own.
class RtmfpStackCore::Watch {
  public:
    Watch(boost::asio::io_context& ioService, int handle) : descriptor(ioService, handle) {}
    boost::asio::posix::stream_descriptor descriptor;
};

RtmfpStackCore::RtmfpStackCore(boost::asio::io_context& ioService, const std::string& bindAddress)
    : ioService_(ioService),
      timer_(std::make_unique<base::Timer>(ioService, base::Clock::steady())),
      bindAddress_(bindAddress) {
    // The sink goes in before the stack is made and comes out after the stack is released, so
    // records logged during both can still reach log().
    rtmfplib::install_log_sink(this);
    uint32_t version = 1, generation = 1;
    int32_t kind = 0;
    rtmfplib::impl::stack_settings settings;
    if (!bindAddress.empty())
        settings.bind_address_v4 = bindAddress;
    // Bound to one IPv4 address, the stack keeps off every other address, IPv6 included.
    if (!bindAddress.empty() && bindAddress != "0.0.0.0")
        settings.bind_address_v6 = "::1";
    stack_ = rtmfplib::make_rtmfpstack(&version, &generation, &kind, &settings);
    if (stack_ == nullptr)
        Log::operationFailed("RtmfpStackCore", __LINE__);
}

RtmfpStackCore::~RtmfpStackCore() {
    watch_.reset();
    timer_.reset();
    if (stack_ != nullptr)
        rtmfplib::release_rtmfpstack(stack_);
    rtmfplib::remove_log_sink(this);
}

// The text comes with its length, which %.*s takes as the limit, so no terminating zero is needed.
// Levels outside 0 to 4 are dropped.
void RtmfpStackCore::log(int level, const char* text, size_t length) {
    const int shown = static_cast<int>(length);
    if (level >= 0 && level <= 3)
        Log::trace("protocol::rtmfp::rtmfpstack::%.*s", shown, text);
    else if (level == 4)
        Log::fatal("protocol::rtmfp::rtmfpstack::%.*s", shown, text);
}

void RtmfpStackCore::requestExit() {
    if (stack_ != nullptr)
        stack_->stop();
}

bool RtmfpStackCore::watchStack() {
    if (watch_ != nullptr)
        return true;
    const int handle = stack_ != nullptr ? stack_->wait_handle() : -1;
    const int copy = handle >= 0 ? ::dup(handle) : -1;
    if (copy < 0)
        return false;
    // The descriptor owns the duplicate and closes it when the Watch is destroyed.
    watch_ = std::make_unique<Watch>(ioService_, copy);
    armWatch();
    return true;
}

void RtmfpStackCore::armWatch() {
    // Weak: a wait that never completes must not keep the stack alive.
    std::weak_ptr<RtmfpStackCore> weak = weak_from_this();
    watch_->descriptor.async_wait(boost::asio::posix::stream_descriptor::wait_read, [weak](auto error) {
        auto self = weak.lock();
        if (error || !self || self->watch_ == nullptr)
            return;
        // Armed again before the step, so that work arriving during it wakes the next one.
        self->armWatch();
        self->wakes_ += 1;
        if (self->posted_)
            return;
        // The idle timer's step is this one now.
        self->timer_->cancel();
        self->pollStep(0);
    });
}

void RtmfpStackCore::pollStep(int32_t index) {
    // Without a stack there is nothing to poll; the loop ends at once.
    if (stack_ == nullptr)
        return;
    int status = 0;
    const uint32_t work = stack_->poll(&status);
    polls_ += 1;
    // The loop ends here because nothing more is scheduled. Dropping the watch cancels its wait,
    // and the core goes with its last owner.
    if (status != 0 && stack_->stopped()) {
        watch_.reset();
        return;
    }
    std::shared_ptr<RtmfpStackCore> self = shared_from_this();
    if (work > 0) {
        posted_ = true;
        boost::asio::post(ioService_, [self] {
            self->posted_ = false;
            self->pollStep(0);
        });
        return;
    }
    constexpr int32_t last = static_cast<int32_t>(std::size(kPollBackoff)) - 1;
    // Idle polls in a row wait 0, 5, 10, 15 and then 20 ms for good; a poll that finds work starts
    // again at index 0.
    const int32_t at = index < 0 ? 0 : (index > last ? last : index);
    lastWait_ = kPollBackoff[at];
    if (lastWait_ == 0) {
        posted_ = true;
        boost::asio::post(ioService_, [self, at] {
            self->posted_ = false;
            self->pollStep(at + 1 > last ? last : at + 1);
        });
        return;
    }
    // The table is in milliseconds and the timer takes thousandths of that: 20 becomes 20000. A
    // cancelled wait comes back with an error and must not poll, as the wake-up that cancelled it
    // polls itself.
    timer_->expiresAfter(static_cast<int64_t>(lastWait_) * 1000);
    timer_->asyncWait([self, at](int error) {
        if (error != 0)
            return;
        self->pollStep(at + 1 > last ? last : at + 1);
    });
}

std::shared_ptr<RtmfpStackHolder> RtmfpStackHolder::current() {
    return liveHolder().lock();
}

std::shared_ptr<RtmfpStackHolder> RtmfpStackHolder::instance(boost::asio::io_context& ioService,
                                                             const std::string& bindAddress) {
    if (auto holder = liveHolder().lock())
        return holder;
    std::lock_guard<std::mutex> lock(holderMutex());
    // Looked up again under the lock, since another caller may have made the holder while this one
    // waited.
    if (auto holder = liveHolder().lock())
        return holder;
    auto core = std::make_shared<RtmfpStackCore>(ioService, bindAddress);
    auto holder = std::make_shared<RtmfpStackHolder>(core);
    liveHolder() = holder;
    // Called after make_shared, because the watch and the step take pointers to the core from its
    // shared owner. Without a wait handle the timer alone keeps the stack stepped.
    core->watchStack();
    core->pollStep(0);
    return holder;
}

RtmfpStackHolder::~RtmfpStackHolder() {
    core_->requestExit();
}

}  // namespace protocol::rtmfp
