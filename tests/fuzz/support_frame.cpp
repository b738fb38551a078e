// A frame of the remote-support console's protocol as the console sends it over the WebSocket: 4-byte
// length, JSON header, 4-byte length, payload. A frame that unpacks must pack back to one that unpacks
// the same, and its header must survive having its credentials masked for a report.
// Input: the frame's bytes.

#include <cstdint>
#include <string>

#include "engine/front/json/FastWriter.h"
#include "engine/front/json/Value.h"
#include "engine/tools/support/SupportSession.h"
#include "tests/fuzz/FuzzInput.h"

using tools::collector::SupportSession;

PALVUE_FUZZ_TARGET(support_frame) {
    json::Value header;
    std::string payload;
    if (!SupportSession::unpackMessage(reinterpret_cast<const char*>(data), size, header, payload))
        return 0;
    fuzz::require(payload.size() <= size, "the payload comes from the frame");
    const std::string packed = SupportSession::packMessage(header, payload);
    json::Value headerAgain;
    std::string payloadAgain;
    fuzz::require(SupportSession::unpackMessage(packed.data(), packed.size(), headerAgain, payloadAgain),
                  "a packed frame unpacks");
    fuzz::require(payloadAgain == payload, "and gives its payload back");
    fuzz::require(json::FastWriter().write(headerAgain) == json::FastWriter().write(header),
                  "and its header");
    SupportSession::scrubCredentials(header);
    return 0;
}
