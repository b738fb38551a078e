#pragma once
// The binary packet that WebSocket peers exchange: the piece ranges, requests and responses of one
// message and a list of peer-exchange URLs, all big-endian, one packet per binary WebSocket message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/protocols/base/Message.h"

namespace protocol::websocket {

class Packet {
  public:
    // A peer announcing more items than this in one list, or a piece or URL longer than
    // kMaxLength bytes, is not read any further.
    static constexpr uint32_t kMaxItems = 10000;
    static constexpr uint32_t kMaxLength = 10239999;

    virtual ~Packet() = default;

    static std::string encode(int32_t type, const base::Message& message,
                              const std::vector<std::string>& urls);
    // Reads as much of the packet as is well formed into this object and returns how many bytes that
    // took; a whole, valid packet is accepted to its last byte.
    size_t decode(const char* data, size_t size);

    int32_t type = 0;
    base::Message message;
    std::vector<std::string> urls;
};

}  // namespace protocol::websocket
