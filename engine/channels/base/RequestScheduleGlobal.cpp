/*
 * Keeps one uplink estimate and corrects it in two ways. A detection window is opened by
 * requestSpeedDetection, which notes the counter and the time, and closed by finishSpeedDetection,
 * which averages the measured speed into the estimate. In between, the two count methods add up
 * how long answers took and how long they waited, and doStatisticsDetect turns that into a step up
 * or down and may ask for a new detection. Both ways restart the statistics along with the change,
 * so figures gathered under the old estimate do not judge the new one. Times are in microseconds.
 */
#include "engine/channels/base/RequestScheduleGlobal.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/channels/base/Peer.h"
#include "engine/front/common/Log.h"

namespace logic::base {

RequestScheduleGlobal::RequestScheduleGlobal(UplinkReader reader) : reader_(std::move(reader)) {
    if (!reader_)
        core::common::Log::error("logic::base::RequestScheduleGlobal(%d)::net interface is not avaiable!",
                                 __LINE__);
}

bool RequestScheduleGlobal::requestSpeedDetection(int64_t now) {
    if (!detectionEnabled || now < lastDetectionTime + detectInterval || !reader_)
        return false;
    int64_t bytes = 0;
    // A failed read leaves lastDetectionTime alone, so the next call may try again without waiting
    // out the interval.
    if (!reader_(bytes))
        return false;
    detectStartBytes = bytes;
    lastDetectionTime = now;
    core::common::Log::trace("logic::base::RequestScheduleGlobal(%d)::A speed detection is requested at %ld",
                             __LINE__, static_cast<long>(now));
    return true;
}

void RequestScheduleGlobal::restartStatistics(int64_t now) {
    statisticsStart = now;
    handledCount = 0;
    queuedCount = 0;
    queueTime = 0;
    sentBytes = 0;
    totalTime = 0;
}

void RequestScheduleGlobal::finishSpeedDetection(int64_t now) {
    // `now` must be past the opening time: the difference divides below.
    if (lastDetectionTime >= now || !reader_)
        return;
    int64_t bytes = 0;
    const bool read = reader_(bytes);
    if (read && bytes > detectStartBytes) {
        // The factor turns bytes per microsecond into bytes per second: 600000 bytes in 5000000 us
        // are 120000 byte/s.
        const int64_t speed = (bytes - detectStartBytes) * 1000000 / (now - lastDetectionTime);
        interfaceErrorCount = 0;
        lastDetectionTime = now;
        detectionEnabled = false;
        restartStatistics(now);
        // A speed within a quarter of the old estimate lengthens the interval by one step: for an
        // estimate of 100000, a speed of 80000 does (4 × 20000 ≤ 100000), while 70000 puts it back
        // to a single step.
        if (4 * std::llabs(static_cast<long long>(uplinkEstimate) - speed) <=
            static_cast<long long>(uplinkEstimate))
            detectInterval = std::min<int64_t>(detectInterval + detectIntervalStep * 1000000LL,
                                               detectIntervalMax * 1000000LL);
        else
            detectInterval = detectIntervalStep * 1000000LL;
        uplinkEstimate = static_cast<uint32_t>(
            std::min<int64_t>((static_cast<int64_t>(uplinkEstimate) + speed) / 2, UINT32_MAX));
        core::common::Log::trace(
            "logic::base::RequestScheduleGlobal(%d)::Detect speed is %d byte/s, the estimated "
            "uplink speed is adjuested to %d byte/s, next detection should after %ld us",
            __LINE__, static_cast<int>(speed), static_cast<int>(uplinkEstimate),
            static_cast<long>(detectInterval));
        return;
    }
    if (read && detectStartBytes > bytes + 2147483647LL) {
        core::common::Log::info(
            "logic::base::RequestScheduleGlobal(%d)::We may detect a wrapping in net interface, "
            "previous uplink %ld and current %ld",
            __LINE__, static_cast<long>(detectStartBytes), static_cast<long>(bytes));
        return;
    }
    // With a maximum of 3, three bad windows since the last good one are warned of and the fourth
    // drops the reader, which ends detection; the statistics go on correcting the estimate.
    if (interfaceErrorCount >= maxInterfaceErrors) {
        core::common::Log::error(
            "logic::base::RequestScheduleGlobal(%d)::Net interface is not work, disable "
            "schedule system at %ld",
            __LINE__, static_cast<long>(now));
        reader_ = nullptr;
        return;
    }
    core::common::Log::warning(
        "logic::base::RequestScheduleGlobal(%d)::We may detect a error in net interface "
        "status: previous uplink %ld and current %ld",
        __LINE__, static_cast<long>(detectStartBytes), static_cast<long>(bytes));
    interfaceErrorCount += 1;
}

void RequestScheduleGlobal::countQueuedTask(const Peer& peer, int64_t queuedAt, int64_t now) {
    // A peer last sent to before the statistics began is left out, as the time is measured from
    // that send.
    if (peer.lastSendTime <= 0 || peer.lastSendTime < statisticsStart)
        return;
    handledCount += 1;
    queuedCount += 1;
    queueTime += now - queuedAt;
    totalTime += now - peer.lastSendTime;
    sentBytes += peer.totalSendBytes - peer.previousSendTotal;
}

void RequestScheduleGlobal::countDirectTask(const Peer& peer, int64_t now) {
    if (peer.lastSendTime <= 0 || peer.lastSendTime < statisticsStart)
        return;
    handledCount += 1;
    totalTime += now - peer.lastSendTime;
    sentBytes += peer.totalSendBytes - peer.previousSendTotal;
}

void RequestScheduleGlobal::doStatisticsDetect(int64_t now, uint32_t allowed) {
    if (statisticsStart >= now || totalTime - queueTime <= 0) {
        core::common::Log::operationFailed("doStatisticsDetect", __LINE__);
        restartStatistics(now);
        return;
    }
    // 128-bit products: a long window times a fast uplink overflows 64 bits.
    const __int128 ref = static_cast<__int128>(totalTime) * allowed;
    // Scales the estimate by the share of time not queued: at 100000 with 4 of 10 seconds queued
    // it stands for 60000, so an allowed speed of 70000 raises the estimate and one above 75000
    // also asks for a detection.
    const __int128 actual = static_cast<__int128>(uplinkEstimate) * (totalTime - queueTime);
    core::common::Log::trace(
        "logic::base::RequestScheduleGlobal(%d)::Task statics: %d/%d (queued/handled), Time "
        "statics: %ld/%ld (queue / total), speed will be %s",
        __LINE__, queuedCount, handledCount, static_cast<long>(queueTime), static_cast<long>(totalTime),
        ref > actual ? "increased" : "decreased");
    if (ref > actual) {
        uplinkEstimate = static_cast<uint32_t>(
            std::min<int64_t>(static_cast<int64_t>(uplinkEstimate) + increaseStep, UINT32_MAX));
        if (ref > actual + actual / 4)
            detectionEnabled = true;
    } else if (queuedCount * 5 < handledCount) {
        uplinkEstimate /= 2;
    } else {
        // The max calls keep a negative numerator from wrapping when made unsigned and a
        // denominator of 0 from dividing.
        uplinkEstimate = static_cast<uint32_t>(static_cast<uint64_t>(uplinkEstimate) *
                                               static_cast<uint64_t>(std::max(decreaseNumerator, 0)) /
                                               static_cast<uint64_t>(std::max(decreaseDenominator, 1)));
    }
    restartStatistics(now);
}

uint32_t allowedUploadSpeed(uint32_t uplinkEstimate, uint32_t throttleAverage, uint32_t maxReserved,
                            uint32_t minSpeed, int32_t reserveLow, int32_t reserveHigh) {
    const int64_t low = std::max(reserveLow, 0);
    const int64_t high = std::max(reserveHigh, 0);
    const int64_t threshold = low == 0 ? 0 : static_cast<int64_t>(minSpeed) * high / low;
    const int64_t s = std::max(uplinkEstimate, minSpeed);
    const int64_t lowReserve = high == 0 ? 0 : s * low / high;
    if (s <= threshold)
        return static_cast<uint32_t>(s - lowReserve);
    int64_t reserve = 0;
    if (s > static_cast<int64_t>(throttleAverage)) {
        reserve = maxReserved;
    } else {
        const int64_t span = static_cast<int64_t>(throttleAverage) - threshold;
        const int64_t growth = span == 0
                                   ? 0
                                   : (static_cast<int64_t>(maxReserved) - static_cast<int64_t>(minSpeed)) *
                                         (s - threshold) / span;
        // With the default arguments, a throttle average of 100000 and a maximum of 60000, an
        // estimate of 70000 lies halfway from 40000 to 100000: the reserve is 20000 + 20000 and
        // 30000 remain.
        reserve = static_cast<int64_t>(minSpeed) + growth;
    }
    // A reserve set at or above the estimate itself would wrap the unsigned result, or give a speed
    // of 0 that the pacing divides by.
    reserve = std::clamp<int64_t>(reserve, 0, s - 1);
    return static_cast<uint32_t>(s - reserve);
}

}  // namespace logic::base
