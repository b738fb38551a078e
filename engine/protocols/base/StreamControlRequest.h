#pragma once
// What a real-time-stream channel asks of a session that carries its stream: play (or resume), set or
// drop the output the stream goes to, or pause; for the whole stream or one sub-stream.

#include <cstdint>

namespace logic::base {
class Media;
}

namespace protocol::base {

struct StreamControlRequest {
    enum Type : uint32_t {
        Play = 1,
        SetOutput = 2,
        Pause = 3,
        DropOutput = 4,
    };
    uint32_t type = 0;
    // Media time in ms; sessions that relay a live source ignore it.
    uint32_t timestamp = 0;
    // The sub-stream the request is about (with `subStreamOnly`).
    uint32_t subStream = static_cast<uint32_t>(-1);
    // The output the stream goes to.
    logic::base::Media* media = nullptr;
    bool subStreamOnly = false;
};

}  // namespace protocol::base
