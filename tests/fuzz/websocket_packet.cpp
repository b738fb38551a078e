// Peer packets as another WebSocket peer may send them: the decoder must stay inside the bytes it was
// given and within its item and length limits, and a whole packet must decode back from its encoding
// and encode the same again.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/protocols/websocket/WebSocketPacket.h"
#include "tests/fuzz/FuzzInput.h"

using protocol::websocket::Packet;

// A peer's list of more than 10000 items, or a piece or URL of more than 10239999 bytes, ends the reading.
constexpr size_t kPacketListItems = 10000;
constexpr size_t kPacketLength = 10239999;

PALVUE_FUZZ_TARGET(websocket_packet) {
    Packet packet;
    const size_t accepted = packet.decode(reinterpret_cast<const char*>(data), size);
    fuzz::require(accepted <= size, "the decoder stays in its input");
    const auto& message = packet.message;
    fuzz::require(message.ranges.size() <= kPacketListItems && message.requests.size() <= kPacketListItems &&
                      message.responses.size() <= kPacketListItems && packet.urls.size() <= kPacketListItems,
                  "lists stay within the item limit");
    size_t carried = 0;
    for (const auto& response : message.responses) {
        fuzz::require(response.data.size() <= kPacketLength, "a piece stays within the length limit");
        carried += response.data.size();
    }
    for (const auto& url : packet.urls) {
        fuzz::require(url.size() <= kPacketLength, "a URL stays within the length limit");
        carried += url.size();
    }
    fuzz::require(carried <= accepted, "decoded bytes come from the accepted part");
    // The decoder accepts every byte of a whole packet (bytes after it are ignored), but also of one cut
    // short after a whole field or stopped at a count over the limit: a packet is whole when its encoding
    // gives back the bytes it came from.
    const std::string encoded = Packet::encode(packet.type, message, packet.urls);
    if (accepted < size || encoded.size() > size ||
        std::string_view(reinterpret_cast<const char*>(data), encoded.size()) != encoded)
        return 0;
    Packet again;
    fuzz::require(again.decode(encoded.data(), encoded.size()) == encoded.size(),
                  "an encoded packet reads back");
    fuzz::require(Packet::encode(again.type, again.message, again.urls) == encoded, "and encodes the same");
    return 0;
}
