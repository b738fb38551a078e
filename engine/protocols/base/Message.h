#pragma once
// What a channel and a session exchange: the piece ranges the sender holds, the pieces it wants and
// the pieces it delivers or reports as failed.

#include <cstdint>
#include <string>
#include <vector>

namespace protocol::base {

struct MessageRange {
    int32_t pieceType = 0;
    int32_t pieceCount = 0;
    int64_t firstPieceId = 0;
};

struct MessageRequest {
    uint8_t kind = 0;
    // -1: unknown; the receiver finds the segment by piece type and id.
    int64_t segmentId = -1;
    // -1 cancels every pending request of the receiving session.
    int64_t pieceId = 0;
    int32_t pieceType = 0;
    uint32_t checksum = 0;
};

struct MessageResponse {
    int64_t segmentId = -1;
    // -1: one requested piece that could not be queued or timed out.
    int64_t pieceId = 0;
    int32_t pieceType = 0;
    // Empty for a failed piece.
    std::string data;
};

class Message {
  public:
    virtual ~Message() = default;

    std::vector<MessageRange> ranges;
    std::vector<MessageRequest> requests;
    std::vector<MessageResponse> responses;
};

}  // namespace protocol::base
