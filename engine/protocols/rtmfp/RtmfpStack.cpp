#include "engine/protocols/rtmfp/RtmfpStack.h"

#include <boost/asio/io_context.hpp>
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

std::weak_ptr<RtmfpStackHolder>& liveHolder() {
    static std::weak_ptr<RtmfpStackHolder> holder;
    return holder;
}

}  // namespace

RtmfpStackCore::RtmfpStackCore(boost::asio::io_context& ioService, const std::string& bindAddress)
    : ioService_(ioService),
      timer_(std::make_unique<base::Timer>(ioService, base::Clock::steady())),
      bindAddress_(bindAddress) {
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
    timer_.reset();
    if (stack_ != nullptr)
        rtmfplib::release_rtmfpstack(stack_);
    rtmfplib::remove_log_sink(this);
}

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

void RtmfpStackCore::pollStep(int32_t index) {
    // Without a stack there is nothing to poll; the loop ends at once.
    if (stack_ == nullptr)
        return;
    int status = 0;
    const uint32_t work = stack_->poll(&status);
    polls_ += 1;
    if (status != 0 && stack_->stopped())
        return;
    std::shared_ptr<RtmfpStackCore> self = shared_from_this();
    if (work > 0) {
        boost::asio::post(ioService_, [self] { self->pollStep(0); });
        return;
    }
    constexpr int32_t last = static_cast<int32_t>(std::size(kPollBackoff)) - 1;
    const int32_t at = index < 0 ? 0 : (index > last ? last : index);
    lastWait_ = kPollBackoff[at];
    if (lastWait_ == 0) {
        boost::asio::post(ioService_, [self, at] { self->pollStep(at + 1 > last ? last : at + 1); });
        return;
    }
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
    if (auto holder = liveHolder().lock())
        return holder;
    auto core = std::make_shared<RtmfpStackCore>(ioService, bindAddress);
    auto holder = std::make_shared<RtmfpStackHolder>(core);
    liveHolder() = holder;
    core->pollStep(0);
    return holder;
}

RtmfpStackHolder::~RtmfpStackHolder() {
    core_->requestExit();
}

}  // namespace protocol::rtmfp
