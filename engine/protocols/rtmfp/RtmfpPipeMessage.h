#pragma once
// One pipe message from an RTMFP peer (the AMF3 object inside a "pipeprocess" call), read into plain
// values without a session: the peer's identity, its piece ranges, requests and pieces, and the peer
// ids it passes on. The session decides what to do with them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/protocols/base/Message.h"

namespace protocol::rtmfp {

struct PipeMessage {
    // Lists longer than this end the reading; the peer is dropped for them.
    static constexpr uint32_t kMaxListItems = 10000;

    std::string clientType;
    std::string version;
    std::string playType;
    int32_t birthTime = 0;
    // "TNList" and "PNList", each when present: the elements that make a range of that piece type.
    bool hasRanges[2] = {false, false};
    std::vector<base::MessageRange> ranges[2];
    bool hasRequests = false;
    std::vector<base::MessageRequest> requests;
    bool hasResponses = false;
    std::vector<base::MessageResponse> responses;
    std::vector<std::string> peerIds;
    // A range list, or one of the other lists, held more than kMaxListItems elements: what comes after
    // it was not read.
    bool oversizedRanges = false;
    bool oversizedItems = false;
};

// False when the bytes hold no AMF object (or fail to decode); `out` is then left partly filled.
bool readPipeMessage(const uint8_t* bytes, size_t length, PipeMessage& out);

}  // namespace protocol::rtmfp
