#pragma once
// One piece of a media segment: the unit fetched from a CDN node or a peer, verified, stored and
// handed to the player.

#include <cstddef>
#include <cstdint>
#include <string>

namespace json {
class Value;
}

namespace core::tarnel {

class MetaPiece {
  public:
    MetaPiece();
    virtual ~MetaPiece() = default;
    MetaPiece(const MetaPiece&) = default;
    MetaPiece& operator=(const MetaPiece&) = default;
    MetaPiece(MetaPiece&&) noexcept = default;
    MetaPiece& operator=(MetaPiece&&) noexcept = default;

    // Sampled transport-stream checksum: four words of every 188-byte packet.
    bool verify(const void* data, size_t length) const;
    bool verifyCrc(const void* data, size_t length) const;
    std::string typeName() const;

    void toJson(json::Value& out) const;
    void saveState(json::Value& out) const;
    void loadState(const json::Value& in);

    static bool lessByOffset(const MetaPiece& a, const MetaPiece& b) { return a.offset < b.offset; }

    int64_t id = 0;
    int32_t type = 0;
    int32_t key = 0;
    int32_t offset = 0;
    int32_t size = 0;
    bool wild = false;
    uint32_t checksum = 0;
    int64_t index = 0;
    int32_t shareRandom = 0;
    int32_t transferDepth = 0;
    int32_t receiveProtocol = 0;
    int32_t shareInRanges = 0;
    bool receiveByStable = false;
    bool stableQueued = false;
    int64_t stableRequestTime = 0;
    int64_t receiveStartTime = 0;
    int64_t playedTime = 0;
    int64_t completedTime = 0;
};

}  // namespace core::tarnel
