// An RTSP request a player sends the engine's local port, as far as the RTSP front reads it itself:
// the request line's target as a stream path "<channel>_<stream>" and a SETUP's Transport header with
// its client port pair (the head's lines are split by the HTTP server's readers, fuzzed on their own).
// Input: the request head; the path comes from the request line, the Transport header from its line.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/front/common/Text.h"
#include "engine/front/entrance/RTSPServerFilter.h"
#include "engine/transport/http/HttpHead.h"
#include "tests/fuzz/FuzzInput.h"

using core::entrance::RTSPServerFilter;

PALVUE_FUZZ_TARGET(rtsp_request) {
    const std::string head(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    core::common::splitChar(head, lines, '\n', -1, false, -1);
    if (lines.empty())
        return 0;
    std::vector<std::string> parts;
    core::common::splitChar(lines[0], parts, ' ', 3, false, -1);
    if (parts.size() >= 2) {
        const std::string channel = RTSPServerFilter::parseStreamPath(core::common::trim(parts[1])).second;
        fuzz::require(channel.find('/') == std::string::npos, "a channel id is one path element");
    }
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string name;
        std::string value;
        core::tarnel::splitHeaderLine(lines[i], name, value);
        if (core::common::toLower(name) != "transport")
            continue;
        uint16_t rtpPort = 0;
        if (RTSPServerFilter::parseTransport(value, rtpPort) == RTSPServerFilter::TransportFit::Ports)
            fuzz::require(rtpPort > 0 && rtpPort < 65535, "the RTP port leaves room for the RTCP port");
    }
    return 0;
}
