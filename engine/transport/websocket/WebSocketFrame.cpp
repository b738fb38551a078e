#include "engine/transport/websocket/WebSocketFrame.h"

#include "engine/front/common/ByteOrder.h"

namespace core::tarnel {

std::string WebSocketFrame::encode(bool binary, const void* payload, size_t size, bool masked,
                                   const uint8_t* maskKey) {
    return encodeFrame(binary ? kBinary : kText, payload, size, masked, maskKey);
}

std::string WebSocketFrame::closeReply(const char* payload, size_t size) {
    return size >= 2 ? std::string(payload, 2) : std::string();
}

std::string WebSocketFrame::encodeFrame(uint8_t opcode, const void* payload, size_t size, bool masked,
                                        const uint8_t* maskKey) {
    std::string frame;
    frame.reserve(size + 14);
    frame.push_back(static_cast<char>(0x80 | (opcode & 0x0F)));
    uint8_t maskBit = masked ? 0x80 : 0x00;
    if (size <= 125) {
        frame.push_back(static_cast<char>(maskBit | size));
    } else if (size <= 65535) {
        char length[2];
        core::common::writeUint16BE(length, static_cast<uint16_t>(size));
        frame.push_back(static_cast<char>(maskBit | 126));
        frame.append(length, 2);
    } else {
        char length[8];
        core::common::writeUint64BE(length, static_cast<uint64_t>(size));
        frame.push_back(static_cast<char>(maskBit | 127));
        frame.append(length, 8);
    }
    const char* bytes = static_cast<const char*>(payload);
    if (!masked) {
        frame.append(bytes, size);
        return frame;
    }
    frame.append(reinterpret_cast<const char*>(maskKey), 4);
    size_t start = frame.size();
    frame.append(bytes, size);
    for (size_t i = 0; i < size; ++i)
        frame[start + i] = static_cast<char>(frame[start + i] ^ maskKey[i % 4]);
    return frame;
}

WebSocketFrame::Status WebSocketFrame::read(char* data, size_t length, size_t fragmentsSize) {
    if (length < 2)
        return Status::NeedMore;
    auto* bytes = reinterpret_cast<uint8_t*>(data);
    fin = (bytes[0] & 0x80) != 0;
    opcode = bytes[0] & 0x0F;
    masked = (bytes[1] & 0x80) != 0;
    uint8_t code = bytes[1] & 0x7F;
    headerSize = 2 + (masked ? 4 : 0) + (code == 126 ? 2 : 0) + (code == 127 ? 8 : 0);
    if (length < headerSize)
        return Status::NeedMore;
    if (code == 126) {
        payloadSize = core::common::readUint16BE(bytes + 2);
    } else if (code == 127) {
        payloadSize = core::common::readUint64BE(bytes + 2);
    } else {
        payloadSize = code;
    }
    // Both limits are checked before any payload is waited for, and without sums that can wrap.
    if (payloadSize > kMaxPayloadSize) {
        reportedSize = payloadSize;
        return Status::PayloadTooLong;
    }
    if (payloadSize + fragmentsSize > kMaxPayloadSize) {
        reportedSize = payloadSize + fragmentsSize;
        return Status::MessageTooLong;
    }
    if (length - headerSize < payloadSize)
        return Status::NeedMore;
    char* body = data + headerSize;
    if (masked) {
        const uint8_t* key = bytes + headerSize - 4;
        for (uint64_t i = 0; i < payloadSize; ++i)
            body[i] = static_cast<char>(body[i] ^ key[i % 4]);
    }
    payload = body;
    return Status::Complete;
}

void WebSocketFrame::gather(std::string& fragments,
                            const std::function<void(const char*, size_t)>& deliver) const {
    size_t size = static_cast<size_t>(payloadSize);
    if (!fin) {
        fragments.append(payload, size);
    } else if (!fragments.empty()) {
        fragments.append(payload, size);
        std::string message;
        message.swap(fragments);
        deliver(message.data(), message.size());
    } else {
        deliver(payload, size);
    }
}

}  // namespace core::tarnel
