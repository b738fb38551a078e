// Pipe messages as an RTMFP peer may send them: the AMF3 object inside a "pipeprocess" call. Reading
// must stay within the list limits and keep only usable ranges, requests and pieces, and the ranges
// must then mark a peer's pieces within the peer's cap.

#include <cstdint>

#include "engine/channels/base/Peer.h"
#include "engine/protocols/base/Protocol.h"
#include "engine/protocols/rtmfp/RtmfpPipeMessage.h"
#include "tests/fuzz/FuzzInput.h"

using protocol::rtmfp::PipeMessage;

// A peer's list of more than 10000 items ends the reading.
constexpr size_t kPipeListItems = 10000;

PALVUE_FUZZ_TARGET(rtmfp_pipe_message) {
    PipeMessage pipe;
    if (!protocol::rtmfp::readPipeMessage(data, size, pipe))
        return 0;
    protocol::base::Message message;
    for (int type = 0; type < 2; ++type) {
        fuzz::require(pipe.hasRanges[type] || pipe.ranges[type].empty(), "ranges only from a present list");
        fuzz::require(pipe.ranges[type].size() <= kPipeListItems, "a range list within the limit");
        for (const auto& range : pipe.ranges[type]) {
            fuzz::require(range.pieceType == type, "a range has its list's piece type");
            fuzz::require(range.firstPieceId >= 0 && range.pieceCount >= 1, "a range starts at 0 or more");
            message.ranges.push_back(range);
        }
    }
    fuzz::require(!pipe.oversizedRanges || (pipe.requests.empty() && pipe.responses.empty()),
                  "nothing is read after an oversized range list");
    fuzz::require(pipe.requests.size() <= kPipeListItems && pipe.responses.size() <= kPipeListItems &&
                      pipe.peerIds.size() <= kPipeListItems,
                  "lists within the limit");
    for (const auto& request : pipe.requests)
        fuzz::require((request.pieceType == 0 || request.pieceType == 1) && request.pieceId >= 0 &&
                          request.segmentId == -1,
                      "a request names a piece by type and id");
    for (const auto& response : pipe.responses)
        fuzz::require((response.pieceType == 0 || response.pieceType == 1) && response.pieceId >= 0 &&
                          response.data.size() <= size,
                      "a piece names its type and id and comes from the input");
    for (const auto& id : pipe.peerIds)
        fuzz::require(!id.empty() && id.size() <= size, "a peer id is a text of the input");

    logic::base::Peer peer;
    const int32_t marked = peer.takeRanges(message);
    fuzz::require(marked >= 0 && marked <= 2 * protocol::base::kPieceIdModulo, "marks stay within the cap");
    fuzz::require(peer.takeRanges(message) == marked, "the same ranges mark the same pieces again");
    return 0;
}
