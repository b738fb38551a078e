// The RTMFP selector's reply as the node pool reads it before it connects: the whole input is the reply
// body. Reading must never fail on it, and what it reports must agree with the outcome.

#include <cstdint>
#include <string>

#include "engine/protocols/rtmfp/RtmfpSelectorReply.h"
#include "tests/fuzz/FuzzInput.h"

PALVUE_FUZZ_TARGET(rtmfp_selector) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    protocol::rtmfp::SelectorReply reply;
    const int32_t code = protocol::rtmfp::readSelectorReply(body, reply);
    fuzz::require(code == 0 || code == -1 || code == -2 || code == -3, "a known outcome");
    if (code == 0)
        fuzz::require(!reply.serverAddress.empty() && !reply.gatherAddress.empty() && reply.redirect.empty(),
                      "a usable reply names both addresses");
    else
        fuzz::require(reply.gatherAddress.empty() && !reply.maxPeers && !reply.urgentSize && !reply.fetchRate,
                      "an unusable reply sets no gather address nor limits");
    fuzz::require((code == -1) == !reply.redirect.empty(), "a redirect names its selector");
    fuzz::require(reply.serverAddress.size() <= size && reply.redirect.size() <= size,
                  "addresses come from the input");
    // The same body reads the same again.
    protocol::rtmfp::SelectorReply again;
    fuzz::require(protocol::rtmfp::readSelectorReply(body, again) == code &&
                      again.serverAddress == reply.serverAddress && again.redirect == reply.redirect,
                  "reading is repeatable");
    return 0;
}
