#pragma once
// A channel's view of one protocol session (a CDN node or a peer): the pieces it announced or
// failed, the requests pending on it, its speed and its traffic counters.

#include <cstdint>
#include <memory>

#include "engine/transport/Bitmap.h"
#include "engine/transport/playlist/MetaPiece.h"

namespace json {
class Value;
}

namespace protocol::base {
class Message;
class Session;
}  // namespace protocol::base

namespace logic::base {

class Peer : public std::enable_shared_from_this<Peer> {
  public:
    Peer();
    virtual ~Peer() = default;

    // False for a piece that failed verification from this peer.
    bool hasPiece(int32_t pieceType, int64_t pieceId) const;
    void announcePiece(int32_t pieceType, int64_t pieceId);
    void excludePiece(int32_t pieceType, int64_t pieceId);
    // Replaces what the peer announced by the ranges of its message; returns the pieces marked. A
    // message marks at most one bitmap's worth of pieces per type, however many ranges it lists.
    int32_t takeRanges(const protocol::base::Message& message);
    void refreshSpeed(int64_t now);
    void countSentMessage(const protocol::base::Message& message);
    void countReceivedMessage(const protocol::base::Message& message);
    void countSentPieces(int64_t now, int64_t pieces, int64_t bytes);
    void countSentBytes(int64_t now, int64_t bytes);
    void markReceive(int64_t now);
    void countReceivedPieces(int64_t now, int64_t pieces, int64_t bytes);
    void countReceivedBytes(int64_t now, int64_t bytes);
    void writeJson(json::Value& out) const;

    // Faster first; on equal speeds the one that timed out earlier.
    static bool fasterFirst(const std::shared_ptr<Peer>& a, const std::shared_ptr<Peer>& b);

    std::shared_ptr<protocol::base::Session> session;
    core::tarnel::Bitmap announcedTn;
    core::tarnel::Bitmap announcedPn;
    core::tarnel::Bitmap excludedTn;
    core::tarnel::Bitmap excludedPn;
    int64_t lastRequestTime = 0;
    int64_t lastTimeoutTime = 0;
    int64_t totalSendBytes = 0;
    int64_t totalSendPieces = 0;
    int64_t totalReceiveBytes = 0;
    int64_t totalReceivePieces = 0;
    int64_t totalChecksumErrors = 0;
    int64_t totalInvalidErrors = 0;
    int64_t lastSendTime = 0;
    int64_t lastReceiveTime = 0;
    int64_t lastReceiveSpeed = -1;
    int64_t totalSendRanges = 0;
    int64_t totalSendRequests = 0;
    int64_t totalSendResponses = 0;
    int64_t totalReceiveRanges = 0;
    int64_t totalReceiveRequests = 0;
    int64_t totalReceiveResponses = 0;
    int64_t previousSendTotal = 0;
    int64_t receiveMarkBytes = 0;
    int64_t receiveMarkTime = 0;
    int64_t lastRangeTime = 0;
    // Unique in the process; pieces name the peer they were asked from by it.
    const int64_t serial;
    int64_t requestedSegmentId = -1;
    int32_t timeoutCount = 0;
    int32_t badPieceCount = 0;
    int32_t pendingRequestCount = 0;
    core::tarnel::MetaPiece currentPiece;
    // Real-time streams: the sub-stream the peer announced (-1 none), whether it announced it as
    // available, passed a probe, and is served this node's upload sub-stream; its thumb messages and
    // when it was last told about this node's upload sub-stream.
    int32_t subStreamIndex = -1;
    bool available = false;
    bool passed = false;
    bool uploading = false;
    int32_t thumbCount = 0;
    int64_t lastHelloTime = 0;
};

}  // namespace logic::base
