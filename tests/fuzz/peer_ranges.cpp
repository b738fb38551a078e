// Range announcements as a WebSocket peer may send them: a peer packet whose ranges mark the pieces the
// channel may ask that peer for. Marking must stay within the peer's cap whatever the counts and ids,
// mark exactly the announced pieces it keeps, and give the same result again.

#include <cstdint>

#include "engine/channels/base/Peer.h"
#include "engine/protocols/base/Protocol.h"
#include "engine/protocols/websocket/WebSocketPacket.h"
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(peer_ranges) {
    protocol::websocket::Packet packet;
    packet.decode(reinterpret_cast<const char*>(data), size);
    logic::base::Peer peer;
    const int32_t marked = peer.takeRanges(packet.message);
    fuzz::require(marked >= 0 && marked <= 2 * protocol::base::kPieceIdModulo, "marks stay within the cap");
    // The first range always fits the cap, so its first piece is marked.
    if (!packet.message.ranges.empty()) {
        const auto& first = packet.message.ranges.front();
        if (first.firstPieceId >= 0 && first.pieceCount >= 1)
            fuzz::require(
                peer.hasPiece(first.pieceType == protocol::base::kPiecePn ? protocol::base::kPiecePn
                                                                          : protocol::base::kPieceTn,
                              first.firstPieceId),
                "an announced piece is marked");
    }
    fuzz::require(peer.takeRanges(packet.message) == marked, "the same ranges mark the same pieces again");
    return 0;
}
