// WebSocket frames as a peer may send them, read one after another from a connection's buffer the way
// the client and the server connection do: header, payload limits, unmasking and message gathering.
// Each message delivered must lie inside what was received; a frame read back from encode() must give the
// payload it was made from.

#include <cstdint>
#include <string>

#include "engine/transport/websocket/WebSocketFrame.h"
#include "tests/fuzz/FuzzInput.h"

using core::tarnel::WebSocketFrame;

namespace {

void readAll(std::string buffer) {
    std::string fragments;
    size_t at = 0;
    while (at < buffer.size()) {
        WebSocketFrame frame;
        if (frame.read(buffer.data() + at, buffer.size() - at, fragments.size()) !=
            WebSocketFrame::Status::Complete)
            return;
        fuzz::require(frame.frameSize() > 0 && frame.frameSize() <= buffer.size() - at,
                      "a frame lies in the buffer");
        if (frame.opcode == WebSocketFrame::kClose)
            return;
        if (frame.opcode <= WebSocketFrame::kBinary) {
            frame.gather(fragments, [](const char* message, size_t size) {
                if (size > 0)
                    fuzz::require(message != nullptr, "a message has its bytes");
            });
        }
        at += frame.frameSize();
    }
}

}  // namespace

PALVUE_FUZZ_TARGET(websocket_frame) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    readAll(bytes);

    const uint8_t key[4] = {size > 0 ? data[0] : uint8_t(1), 0x5a, 0xa5, 0x3c};
    bool masked = size % 2 == 1;
    std::string encoded = WebSocketFrame::encode(size % 3 == 0, bytes.data(), bytes.size(), masked, key);
    WebSocketFrame frame;
    fuzz::require(frame.read(encoded.data(), encoded.size(), 0) == WebSocketFrame::Status::Complete,
                  "an encoded frame reads back");
    fuzz::require(frame.frameSize() == encoded.size() && frame.payloadSize == size,
                  "the whole frame is read");
    fuzz::require(size == 0 || std::string(frame.payload, frame.payloadSize) == bytes,
                  "the payload reads back unmasked");
    return 0;
}
