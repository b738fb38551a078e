#pragma once
// What a stage tells the media conversion when it loses frames, so that the outputs skip the broken
// stretch and wait for the next key frame instead of showing damaged pictures.

#include <cstdint>

namespace logic::base {

struct FrameLoss {
    // Frames are being lost from `timestamp` on.
    static constexpr int32_t kLossStarts = 1;
    // The loss ends after `timestamp`.
    static constexpr int32_t kLossEnds = 0;

    int32_t channelIndex = -1;  // -1: every channel
    int32_t kind = kLossStarts;
    uint32_t timestamp = 0;  // ms
};

}  // namespace logic::base
