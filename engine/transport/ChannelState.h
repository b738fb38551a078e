#pragma once
// One slot in which a running channel publishes its download state for the engine's flat function
// interface; all fields are zero while the slot is free.

#include <cstdint>

namespace core::tarnel {

struct ChannelState {
    uint8_t used = 0;
    char key[32] = {};
    int64_t downloadedDuration = 0;
    int64_t downloadedDurationFromUrgent = 0;
    int64_t totalDuration = 0;
    int64_t urgentReceiveSpeed = 0;
    int64_t lastReceiveSpeed = 0;
    double downloadedPercent = 0;
    int64_t canBufferedLength = 0;
};

}  // namespace core::tarnel
