#pragma once
// Transport-stream-like segments for vods that engines share among peers, and the piece lines of their
// playlists: what a devserver serves as the maker's CDN in peer tests and benchmarks.

#include <cstddef>
#include <cstdint>
#include <string>

namespace testing_support {

// The checksum a playlist gives a piece of transport stream: four words of every 188-byte packet.
inline uint32_t tsPieceChecksum(const std::string& data) {
    uint32_t accumulator = 0xFFFFFFFFu;
    for (size_t offset = 0; offset + 51 < data.size(); offset += 47) {
        const auto* p = reinterpret_cast<const uint8_t*>(data.data()) + offset + 4;
        accumulator ^= (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
    return (~(accumulator + (accumulator >> 16))) & 0xFFFFu;
}

// Segment `index` of a vod: `size` bytes of 188-byte packets, each with its sync byte, whose bytes differ
// from packet to packet and from segment to segment.
inline std::string tsPatternSegment(int index, size_t size) {
    std::string data(size, '\0');
    for (size_t k = 0; k < data.size(); ++k)
        data[k] = k % 188 == 0
                      ? '\x47'
                      : static_cast<char>((k * 31 + static_cast<size_t>(index) * 101 + k / 188) & 0xFF);
    return data;
}

// The "#EXT-ORVU-CKS" playlist lines of `data` cut in pieces of `pieceSize`, numbered from `pieceId` on;
// `pieceId` ends past the last one.
inline std::string tsPieceLines(const std::string& data, size_t pieceSize, int64_t& pieceId) {
    std::string lines;
    for (size_t offset = 0; offset < data.size(); offset += pieceSize)
        lines += "#EXT-ORVU-CKS:PN=" + std::to_string(pieceId++) + ",SZ=" + std::to_string(pieceSize) +
                 ",CKS=" + std::to_string(tsPieceChecksum(data.substr(offset, pieceSize))) + "\n";
    return lines;
}

}  // namespace testing_support
