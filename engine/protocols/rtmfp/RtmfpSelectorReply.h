#pragma once
// The RTMFP selector's reply as the node pool's first exchange reads it: the RTMFP server and gather
// addresses it assigns with the P2P limits it sets, a redirect to another selector, or a refusal.

#include <cstdint>
#include <optional>
#include <string>

namespace protocol::rtmfp {

struct SelectorReply {
    std::string serverAddress;  // "rtmfpId"
    std::string gatherAddress;  // "proxyId"
    std::string redirect;       // "mselectorId"
    std::optional<int32_t> maxPeers;
    std::optional<int32_t> urgentSize;
    std::optional<double> fetchRate;
};

// 0 with both addresses, -1 with a redirect, -3 when the selector refused, -2 for anything unusable. The
// server address may be read even when the reply is unusable (the gather address missing).
int32_t readSelectorReply(const std::string& body, SelectorReply& reply);

}  // namespace protocol::rtmfp
