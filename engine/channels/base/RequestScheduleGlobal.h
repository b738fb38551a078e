#pragma once
// The engine-wide estimate of the device's uplink speed that paces answers to peers: measured from
// the network interfaces' sent-bytes counters during short detection windows and corrected from how
// long answers waited. Also the upload speed allowed once a reserve is kept back.

#include <cstdint>
#include <functional>

namespace logic::base {

class Peer;

class RequestScheduleGlobal {
  public:
    // The sum of the sent-bytes counters of the measured (non-loopback) interfaces; false when no
    // interface can be measured.
    using UplinkReader = std::function<bool(int64_t& bytes)>;

    explicit RequestScheduleGlobal(UplinkReader reader);

    bool requestSpeedDetection(int64_t now);
    void finishSpeedDetection(int64_t now);
    void countQueuedTask(const Peer& peer, int64_t queueTime, int64_t now);
    void countDirectTask(const Peer& peer, int64_t now);
    void doStatisticsDetect(int64_t now, uint32_t allowed);

    int32_t maxInterfaceErrors = 3;
    int32_t decreaseNumerator = 9;
    int32_t decreaseDenominator = 10;
    int32_t increaseStep = 10000;
    int32_t detectIntervalStep = 30;
    int32_t detectIntervalMax = 300;
    int32_t statisticsTaskCount = 10;
    int64_t nextSendTime = 0;
    uint32_t uplinkEstimate = 50000;
    int64_t statisticsStart = 0;
    int32_t handledCount = 0;
    int32_t queuedCount = 0;
    int64_t queueTime = 0;
    int64_t sentBytes = 0;
    int64_t totalTime = 0;
    bool detectionEnabled = true;
    int64_t lastDetectionTime = 0;
    int64_t detectInterval = 30000000;
    int64_t detectStartBytes = 0;
    int32_t interfaceErrorCount = 0;

  private:
    void restartStatistics(int64_t now);

    // Empty once measuring has failed for good: no detection starts again.
    UplinkReader reader_;
};

// The upload speed allowed at an uplink estimate: the estimate less a reserve that is half of it up
// to `minSpeed` × `reserveHigh` / `reserveLow`, grows linearly to `maxReserved` at `throttleAverage`
// and stays there. The reserve never takes the whole estimate, so the result neither wraps nor
// reaches 0.
uint32_t allowedUploadSpeed(uint32_t uplinkEstimate, uint32_t throttleAverage, uint32_t maxReserved,
                            uint32_t minSpeed = 20000, int32_t reserveLow = 1, int32_t reserveHigh = 2);

}  // namespace logic::base
