#pragma once
// One player request for channel data (a play list or a segment) while the local server answers it,
// at once or later and possibly piece by piece: the wanted channel and segment, the byte range asked
// for, how far a streamed answer has got, and the request's connection.

#include <cstdint>
#include <memory>
#include <string>

namespace core::tarnel {
class HttpConnection;
}

namespace core::entrance {

// The client address of a player request for log lines, "none" once the request has gone.
std::string peerOf(const std::shared_ptr<core::tarnel::HttpConnection>& connection);

class ChannelNotify {
  public:
    struct Range {
        uint64_t first = 0;
        uint64_t last = 0;
        uint64_t length = 0;
    };

    ChannelNotify();

    // Reads the request's "range" header; `mark` only changes the trace line.
    void readRange(bool mark);
    Range computeRange(uint64_t size) const;
    // Answers with complete data, honouring the byte range; returns the body bytes sent.
    // Takes the segment over: without a range it is written from this buffer, not copied.
    int64_t sendRangeData(std::string data);
    // Sends the part of one piece (at `offset` within a segment of `total` bytes) that falls into
    // the requested range; returns the bytes sent.
    int64_t sendPieceData(const std::string& piece, int64_t offset, int64_t total);

    std::string channelId;
    int64_t segmentId = -1;
    int64_t createTime = 0;
    bool hasRange = false;
    // 64-bit, unlike a segment's counters: local files of several GiB are served by range too.
    int64_t rangeFirst = 0;
    int64_t rangeLast = 0;
    int32_t nextPiece = 0;
    int32_t sentBytes = 0;
    std::shared_ptr<core::tarnel::HttpConnection> connection;
};

}  // namespace core::entrance
