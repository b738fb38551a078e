#include "engine/channels/base/BlockRequestSchedule.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "engine/channels/base/Peer.h"
#include "engine/channels/base/RequestScheduleGlobal.h"
#include "engine/channels/base/SourceChannel.h"
#include "engine/channels/base/StatData.h"
#include "engine/front/common/Log.h"
#include "engine/front/common/NetworkHelper.h"
#include "engine/front/common/NetworkInterface.h"
#include "engine/protocols/base/Clock.h"
#include "engine/protocols/base/Session.h"
#include "engine/transport/Context.h"

namespace logic::base {

namespace {

// Four seconds' worth of the uplink estimate.
int64_t backlogLimit(const RequestScheduleGlobal& global) {
    return 4 * static_cast<int64_t>(global.uplinkEstimate);
}

int32_t responseBytes(const protocol::base::Message& message) {
    int64_t total = 0;
    for (const auto& response : message.responses) {
        if (response.pieceId >= 0)
            total += static_cast<int64_t>(response.data.size());
    }
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

// The sum of the sent-bytes counters of the device's interfaces other than loopback.
bool readUplinkBytes(int64_t& bytes) {
    std::vector<core::common::NetworkInterface> interfaces;
    if (!core::common::NetworkHelper::getInterfaces(interfaces))
        return false;
    bytes = 0;
    bool any = false;
    for (auto& item : interfaces) {
        bool loopback = false;
        for (const auto& address : item.address)
            loopback = loopback || address.getIp().rfind("127.", 0) == 0;
        if (loopback || !core::common::NetworkHelper::updateStatistics(item))
            continue;
        bytes += item.sentBytes;
        any = true;
    }
    return any;
}

}  // namespace

struct BlockRequestSchedule::Wake {
    explicit Wake(SourceChannel& channel) : timer(channel.ioService(), channel.clock()) {}
    protocol::base::Timer timer;
};

RequestScheduleGlobal& BlockRequestSchedule::global() {
    static RequestScheduleGlobal shared(readUplinkBytes);
    return shared;
}

BlockRequestSchedule::BlockRequestSchedule(SourceChannel& channel)
    : channel_(channel), wake_(std::make_unique<Wake>(channel)) {
    channel_.statData().restrictedSendSpeed = allowedSpeed();
    core::common::Log::info(
        "logic::base::BlockRequestSchedule(%d)::Schedule module has start: initial speed "
        "%d[%d:<pending>](min:max), "
        "reserved [%d/%d : <Pending>](low:high)",
        __LINE__, static_cast<int>(global().uplinkEstimate), static_cast<int>(minSpeed), reserveLow,
        reserveHigh);
}

BlockRequestSchedule::~BlockRequestSchedule() = default;

uint32_t BlockRequestSchedule::allowedSpeed() const {
    const auto& context = channel_.context();
    return allowedUploadSpeed(
        global().uplinkEstimate, static_cast<uint32_t>(std::max(context.p2pUploadThrottleAverage, 0)),
        static_cast<uint32_t>(std::max(context.p2pUploadMaxReserved, 0)), minSpeed, reserveLow, reserveHigh);
}

void BlockRequestSchedule::clearAll() {
    dispatched_.clear();
    queued_.clear();
    nextTaskTime = 0;
    dispatchedBytes = 0;
    queuedBytes = 0;
    speedDetectTime = 0;
}

void BlockRequestSchedule::close() {
    opened = false;
    core::common::Log::info("logic::base::BlockRequestSchedule(%d)::Schedule module is notified to close",
                            __LINE__);
    wake_->timer.cancel();
    dispatched_.clear();
    queued_.clear();
}

void BlockRequestSchedule::send(int64_t now, const Task& task) {
    if (!task.peer->session || !task.peer->session->isConnected())
        return;
    channel_.sendAnswer(now, task.peer, task.message, task.size);
}

bool BlockRequestSchedule::dispatch(int64_t now, const std::shared_ptr<Peer>& peer,
                                    const protocol::base::Message& message, int32_t size) {
    auto& shared = global();
    if (size < 0)
        size = responseBytes(message);
    if (!dispatched_.empty() && nextTaskTime + channel_.peerReceiveTimeout < now) {
        core::common::Log::error(
            "logic::base::BlockRequestSchedule(%d)::Detect time out for scheduled task expected finish at "
            "%ld! Async "
            "calling may ruin, clear all %d dispatched task",
            __LINE__, static_cast<long>(nextTaskTime), static_cast<int>(dispatched_.size()));
        clearAll();
    }
    const bool wait = speedDetectTime != 0 ? dispatchedBytes >= backlogLimit(shared) : dispatchedBytes != 0;
    Task task{size, now, peer, message};
    if (wait) {
        queuedBytes += size;
        queued_.push_back(std::move(task));
    } else {
        shared.countDirectTask(*peer, now);
        send(now, task);
        dispatched_.push_back(size);
        dispatchedBytes += size;
        if (nextTaskTime == 0) {
            shared.nextSendTime = std::max(shared.nextSendTime, now) +
                                  static_cast<int64_t>(dispatched_.front()) * 1000000 / allowedSpeed();
            nextTaskTime = shared.nextSendTime;
            armWakeUp(now);
        }
    }
    if (shared.handledCount >= shared.statisticsTaskCount) {
        shared.doStatisticsDetect(now, allowedSpeed());
        channel_.statData().restrictedSendSpeed = allowedSpeed();
    }
    return true;
}

void BlockRequestSchedule::onNextSchedule(int error) {
    if (error != 0 || !opened) {
        core::common::Log::trace("logic::base::BlockRequestSchedule(%d)::Exit for closed channel", __LINE__);
        return;
    }
    auto& shared = global();
    const int64_t now = channel_.now();
    if (dispatched_.empty()) {
        core::common::Log::error("ErrorDetect::Operation failed @%s:%d", "onNextSchedule", __LINE__);
    } else {
        dispatchedBytes -= dispatched_.front();
        dispatched_.pop_front();
    }
    while (!queued_.empty() && queued_.front().queueTime + channel_.peerReceiveTimeout < now) {
        core::common::Log::trace(
            "logic::base::BlockRequestSchedule(%d)::A task scheduled at %ld has been cancel because of "
            "timeout",
            __LINE__, static_cast<long>(queued_.front().queueTime));
        queuedBytes -= queued_.front().size;
        queued_.pop_front();
    }
    if (speedDetectTime == 0 && dispatched_.empty() && queuedBytes >= backlogLimit(shared) &&
        shared.requestSpeedDetection(now))
        speedDetectTime = now + 4000000;
    while (!queued_.empty() &&
           (speedDetectTime != 0 ? dispatchedBytes < backlogLimit(shared) : dispatched_.empty())) {
        Task task = std::move(queued_.front());
        queued_.pop_front();
        shared.countQueuedTask(*task.peer, task.queueTime, now);
        send(now, task);
        dispatched_.push_back(task.size);
        dispatchedBytes += task.size;
        queuedBytes -= task.size;
    }
    if (queued_.empty() && queuedBytes != 0) {
        core::common::Log::error("ErrorDetect::Operation failed @%s:%d", "onNextSchedule", __LINE__);
        queuedBytes = 0;
    }
    if (!dispatched_.empty()) {
        shared.nextSendTime = std::max(shared.nextSendTime, now) +
                              static_cast<int64_t>(dispatched_.front()) * 1000000 / allowedSpeed();
        nextTaskTime = shared.nextSendTime;
    } else {
        if (dispatchedBytes != 0)
            core::common::Log::error("ErrorDetect::Operation failed @%s:%d", "onNextSchedule", __LINE__);
        dispatchedBytes = 0;
        nextTaskTime = 0;
    }
    armWakeUp(now);
}

void BlockRequestSchedule::onSpeedDetect(int error) {
    if (error != 0 || !opened) {
        core::common::Log::trace("logic::base::BlockRequestSchedule(%d)::Exit for closed channel", __LINE__);
        return;
    }
    const int64_t now = channel_.now();
    if (now - speedDetectTime > 200000 || speedDetectTime - now > 200000) {
        core::common::Log::warning(
            "logic::base::BlockRequestSchedule(%d)::Unmatch time for speed detect: %ld (now) vs %ld",
            __LINE__, static_cast<long>(now), static_cast<long>(speedDetectTime));
        speedDetectTime = 0;
    } else {
        const uint32_t before = allowedSpeed();
        global().finishSpeedDetection(now);
        speedDetectTime = 0;
        const uint32_t after = allowedSpeed();
        channel_.statData().restrictedSendSpeed = after;
        if (!dispatched_.empty()) {
            const int64_t oldest = dispatched_.front();
            const int64_t start = nextTaskTime - oldest * 1000000 / before;
            if (start <= 0)
                core::common::Log::error("ErrorDetect::Operation failed @%s:%d", "onSpeedDetect", __LINE__);
            nextTaskTime = start + oldest * 1000000 / after;
            core::common::Log::trace(
                "logic::base::BlockRequestSchedule(%d)::Have ad-hoc adjustion for next task time to %ld ",
                __LINE__, static_cast<long>(nextTaskTime));
        }
    }
    armWakeUp(now);
}

void BlockRequestSchedule::armWakeUp(int64_t now) {
    int64_t target = 0;
    bool detect = false;
    if (speedDetectTime != 0 && (nextTaskTime == 0 || speedDetectTime < nextTaskTime)) {
        target = speedDetectTime;
        detect = true;
    } else if (nextTaskTime != 0) {
        target = nextTaskTime;
    } else {
        return;
    }
    std::weak_ptr<BlockRequestSchedule> weak = weak_from_this();
    auto self = weak.lock();
    if (!self)
        return;
    auto handler = [self, detect](int error) {
        if (detect)
            self->onSpeedDetect(error);
        else
            self->onNextSchedule(error);
    };
    if (target - now < 50000) {
        boost::asio::post(channel_.ioService(), [handler] { handler(0); });
        return;
    }
    wake_->timer.expiresAfter(target - now);
    wake_->timer.asyncWait(handler);
}

}  // namespace logic::base
