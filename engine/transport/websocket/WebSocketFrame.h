#pragma once
// The RFC 6455 frame layout shared by the WebSocket client and the server's connections: writing a
// one-frame message, and reading one frame header within the engine's payload limits.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace core::tarnel {

class WebSocketFrame {
  public:
    // Largest payload of one frame, and of one message gathered from fragments.
    static constexpr uint64_t kMaxPayloadSize = 67108864;

    enum class Status { NeedMore, Complete, PayloadTooLong, MessageTooLong };
    enum Opcode : uint8_t { kContinuation = 0, kText = 1, kBinary = 2, kClose = 8, kPing = 9, kPong = 10 };

    // A whole message as one final frame; a masked frame takes its 4 key bytes from `maskKey`.
    static std::string encode(bool binary, const void* payload, size_t size, bool masked,
                              const uint8_t* maskKey);
    // One final frame of any opcode, for the control frames that answer a ping or a close.
    static std::string encodeFrame(uint8_t opcode, const void* payload, size_t size, bool masked,
                                   const uint8_t* maskKey);
    // The payload of the close frame that answers `payload` (a received close): its status code echoed,
    // or no payload when the received close carried none.
    static std::string closeReply(const char* payload, size_t size);

    // Reads the frame at the start of `data`. `fragmentsSize` is what an unfinished message already
    // holds. On Complete the frame's fields are set and a masked payload has been unmasked in place.
    Status read(char* data, size_t length, size_t fragmentsSize);

    // Adds a complete text or binary frame to its message: the payload of an unfinished message is
    // kept in `fragments`, and `deliver` receives each whole message once its final frame has come.
    void gather(std::string& fragments, const std::function<void(const char*, size_t)>& deliver) const;

    bool fin = false;
    uint8_t opcode = 0;
    bool masked = false;
    size_t headerSize = 0;
    uint64_t payloadSize = 0;
    const char* payload = nullptr;
    // The announced length (PayloadTooLong) or the message total (MessageTooLong), for the log.
    uint64_t reportedSize = 0;

    size_t frameSize() const { return headerSize + static_cast<size_t>(payloadSize); }
};

}  // namespace core::tarnel
