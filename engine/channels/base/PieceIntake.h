#pragma once
// Takes the pieces sessions deliver into a channel's storage: only a piece that was asked of the
// delivering peer and that verifies (its size, and its checksum when checks are on) is stored.

#include <cstdint>
#include <functional>
#include <set>
#include <tuple>
#include <vector>

namespace core::storage {
class Bucket;
}

namespace core::tarnel {
class MetaData;
}

namespace protocol::base {
class Message;
}

namespace logic::base {

class Peer;

class PieceIntake {
  public:
    // A newly stored piece: its segment and its index in the segment.
    using PieceStored = std::function<void(int64_t segmentId, int32_t pieceIndex)>;

    PieceIntake(core::tarnel::MetaData& meta, core::storage::Bucket& bucket);

    // The scheduler asked this peer for the piece.
    void noteRequest(const Peer& peer, int64_t segmentId, int32_t pieceType, int64_t pieceId);
    // Forgets every request asked of the peer (it was reset or left).
    void releasePeer(const Peer& peer);
    // The same by the peer's serial; returns the (segment id, piece type, piece id) released.
    std::vector<std::tuple<int64_t, int32_t, int64_t>> releaseSerial(int64_t serial);
    // Forgets one piece asked of the peer with this serial.
    void forget(int64_t serial, int64_t segmentId, int32_t pieceType, int64_t pieceId);
    // Whether the peer was asked for a piece of a segment at or after this one and has not answered yet.
    bool isAskedFrom(const Peer& peer, int64_t firstSegmentId) const;
    // Whether anybody was asked for the piece and has not answered yet.
    bool isPending(int64_t segmentId, int32_t pieceType, int64_t pieceId) const;
    // How many peers were asked for the piece and have not answered yet.
    size_t pendingCount(int64_t segmentId, int32_t pieceType, int64_t pieceId) const;
    bool isRequested(const Peer& peer, int64_t segmentId, int32_t pieceType, int64_t pieceId) const;

    // What one message brought, for the traffic report.
    struct Tally {
        int64_t storedBytes = 0;
        // Bytes of pieces that were already complete.
        int64_t duplicateBytes = 0;
        int64_t verified = 0;
        int64_t failed = 0;
        // Segments whose received data was dropped.
        int64_t resets = 0;
    };

    // Takes the responses of a message up to the first one with a negative piece id. Returns the
    // pieces newly completed plus the segments reset.
    int32_t takeResponses(int64_t now, Peer& peer, int32_t protocolIndex,
                          const protocol::base::Message& message, const PieceStored& stored,
                          Tally* tally = nullptr);

    // Checks piece data against the playlist's checksums as well as sizes.
    bool verifyChecksums = true;

  private:
    using Key = std::tuple<int64_t, int32_t, int64_t, int64_t>;

    core::tarnel::MetaData& meta_;
    core::storage::Bucket& bucket_;
    // (segment id, piece type, piece id, peer serial) of every piece asked and not yet answered.
    std::set<Key> requested_;
};

}  // namespace logic::base
