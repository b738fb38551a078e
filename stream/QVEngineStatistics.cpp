#include "stream/QVEngineStatistics.h"

#include "platform/foundation/DispatchQueue.h"

QVEngineStatistics& QVEngineStatistics::shared() {
    static QVEngineStatistics statistics;
    return statistics;
}

void QVEngineStatistics::schedulePlayCheck() {
    DispatchQueue::main().after(kPlayCheckDelay, [] {
        auto& statistics = shared();
        if (statistics.playCheck) {
            statistics.playCheck();
        }
    });
}
