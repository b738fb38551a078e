#include "engine/front/common/System.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "engine/front/common/ProcFile.h"

namespace core::common {

namespace {

// "cpu..." line of /proc/stat: user nice system idle iowait irq softirq ...
CpuTimes parseCpuLine(const char* numbers) {
    int64_t values[7] = {};
    char* at = const_cast<char*>(numbers);
    for (auto& value : values) {
        value = std::strtoll(at, &at, 10);
    }
    CpuTimes times;
    times.userTime = values[0];
    times.niceTime = values[1];
    times.systemTime = values[2];
    times.idleTime = values[3];
    times.ioWaitTime = values[4];
    times.irqTime = values[5];
    times.softIrqTime = values[6];
    return times;
}

void setUsage(CpuTimes& now, const CpuTimes& before) {
    const int64_t busy = now.userTime + now.niceTime + now.systemTime;
    const int64_t total = System::totalTime(now);
    if (before.systemTime == 0) {
        now.usagePercent = total > 0 ? static_cast<double>(busy) * 100.0 / total : 0;
        return;
    }
    const int64_t previousBusy = before.userTime + before.niceTime + before.systemTime;
    const int64_t previousTotal = System::totalTime(before);
    if (busy > previousBusy && total > previousTotal) {
        now.usagePercent = static_cast<double>(busy - previousBusy) * 100.0 / (total - previousTotal);
    } else {
        now.usagePercent = 0;
    }
}

}  // namespace

System::System(bool perCore) : perCore(perCore) {
    if (perCore) {
        cores.emplace();
    }
}

int64_t System::totalTime(const CpuTimes& c) {
    return c.userTime + c.niceTime + c.systemTime + c.idleTime + c.ioWaitTime + c.irqTime + c.softIrqTime;
}

bool System::update() {
    const CpuTimes previous = *this;
    long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    coreCount = online > 0 ? static_cast<int>(online) : 1;

    std::string text;
    if (!readProcFile("/proc/stat", text)) {
        return true;
    }
    std::vector<CpuTimes> perProcessor;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.compare(0, 4, "cpu ") == 0) {
            CpuTimes sum = parseCpuLine(line.c_str() + 4);
            static_cast<CpuTimes&>(*this) = sum;
        } else if (line.compare(0, 3, "cpu") == 0 && line.size() > 3 && line[3] >= '0' && line[3] <= '9') {
            perProcessor.push_back(parseCpuLine(line.c_str() + line.find(' ')));
        }
    }
    setUsage(*this, previous);
    if (cores) {
        for (size_t i = 0; i < perProcessor.size(); ++i) {
            setUsage(perProcessor[i], i < cores->size() ? (*cores)[i] : CpuTimes());
        }
        *cores = std::move(perProcessor);
    }
    return true;
}

}  // namespace core::common
