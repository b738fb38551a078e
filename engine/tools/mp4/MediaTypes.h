#pragma once
// Track descriptions and samples that flow from the TS demultiplexer to the MP4 writer.

#include <cstdint>
#include <string>

namespace tools::mp4tool {

// A track's description inside a parser, or a conversion request (duration then in seconds).
struct MediaInfo {
    virtual ~MediaInfo() = default;
    bool valid = false;
    int32_t width = 0;
    int32_t height = 0;
    double duration = 0;
    int32_t timescale = 0;
    int32_t sampleSize = 0;
    int32_t channels = 0;
};

// One audio frame or video access unit; timestamp in milliseconds.
struct MediaTag {
    MediaTag() = default;
    MediaTag(const MediaTag&) = default;
    MediaTag& operator=(const MediaTag&) = default;
    // Moves keep a track's frames from being copied whenever its sample list grows.
    MediaTag(MediaTag&&) noexcept = default;
    MediaTag& operator=(MediaTag&&) noexcept = default;
    virtual ~MediaTag() = default;
    void clear() { *this = MediaTag(); }
    int32_t number = 0;
    bool valid = false;
    bool key = false;
    int64_t timestamp = 0;
    int64_t offset = 0;
    int64_t size = 0;
    std::string data;
    // Presentation minus decode time in milliseconds (non-zero only for streams with B-frames).
    int64_t compositionOffset = 0;
};

// A 33-bit PES time stamp in milliseconds, computed in 32-bit arithmetic as the stored files expect:
// bit 32 is dropped and the division truncates.
inline int64_t pesTimeToMs(uint64_t value) {
    const uint32_t low = static_cast<uint32_t>(value);
    return static_cast<uint32_t>(low + 45u) / 90u;
}

}  // namespace tools::mp4tool
