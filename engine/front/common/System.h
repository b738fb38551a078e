#pragma once
// Processor load of the device: tick counters summed over all processors and the usage between two
// updates, optionally per processor; with the process and memory queries the state replies report.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/front/common/DeviceInfo.h"
#include "engine/front/common/ProcessInfo.h"

namespace core::common {

// Processor time counters in system ticks and the load derived from them.
struct CpuTimes {
    int64_t userTime = 0;
    int64_t niceTime = 0;
    int64_t systemTime = 0;
    int64_t idleTime = 0;
    int64_t ioWaitTime = 0;
    int64_t irqTime = 0;
    int64_t softIrqTime = 0;
    double usagePercent = 0;  // 0 to 100
};

class System : public CpuTimes {
  public:
    explicit System(bool perCore = false);
    virtual ~System() = default;

    // Re-reads the counters; the usage is the load since the previous update (since boot on the first).
    bool update();
    bool updateCpuUsage() { return update(); }

    static int64_t totalTime(const CpuTimes& counters);
    int64_t totalTicks() const { return totalTime(*this); }

    static bool getProcessInfo(ProcessInfo& info) { return info.update(); }
    static std::string getProcessName() { return core::common::getProcessName(); }
    static bool getProcessList(std::vector<ProcessInfo>& list) { return core::common::getProcessList(list); }
    static bool getMemoryInfo(MemoryInfo& info) { return core::common::getMemoryInfo(info); }

    bool perCore;
    int coreCount = 1;
    // Present when perCore is set; one entry per processor in the system's order.
    std::optional<std::vector<CpuTimes>> cores;
};

}  // namespace core::common
