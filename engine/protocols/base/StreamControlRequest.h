#pragma once
// The records a real-time-stream channel and the sessions that carry its stream exchange: the
// channel's requests (announce, play or resume, set or drop the output, pause, thumb; for the whole
// stream or one sub-stream), the stream statuses a peer reports, and batches of media frames to relay.

#include <cstdint>

namespace logic::base {
class Media;
}

namespace protocol::base {

struct StreamControlRequest {
    enum Type : uint32_t {
        // Peers only: announces the sub-stream this node serves.
        Hello = 0,
        Play = 1,
        SetOutput = 2,
        Pause = 3,
        DropOutput = 4,
        // Peers only.
        Thumb = 5,
    };
    uint32_t type = 0;
    // Media time in ms; sessions that relay a live source ignore it.
    uint32_t timestamp = 0;
    // The sub-stream the request is about (with `subStreamOnly`).
    uint32_t subStream = static_cast<uint32_t>(-1);
    // The output the stream goes to.
    logic::base::Media* media = nullptr;
    // Only that sub-stream; in a hello, whether the announced sub-stream is available.
    bool subStreamOnly = false;
};

// What a peer said about the stream.
struct StreamControlEvent {
    enum Kind : int32_t {
        Available = 0,
        Pending = 1,
        Requested = 2,
        Stopped = 3,
        Thumb = 4,
    };
    int32_t kind = 0;
    // The sub-stream a hello names.
    int32_t subStream = 0;
    // Where a request wants the stream to start.
    int32_t timestamp = 0;
};

// Media frames to relay, as parallel arrays of `count` entries.
struct StreamFrameBatch {
    uint32_t count = 0;
    const uint8_t* const* frames = nullptr;
    const uint32_t* lengths = nullptr;
    const uint32_t* timestamps = nullptr;
    // 9 for video, 8 for audio.
    const uint32_t* types = nullptr;
};

}  // namespace protocol::base
