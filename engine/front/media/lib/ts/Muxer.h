#pragma once
// Writes an MPEG-2 transport stream (ISO/IEC 13818-1) of one program with an H.264 and an AAC stream:
// PAT, PMT and PES packets in 188-byte packets with a PCR on the video PID. Video frames come in Annex B
// form, audio frames ADTS-framed.

#include <cstddef>
#include <cstdint>

#include "engine/front/media/lib/ByteSink.h"

namespace core::media {
class audioMetaData;
class videoMetaData;
}  // namespace core::media

namespace core::media::lib::ts {

class Muxer {
  public:
    static constexpr size_t kPacketSize = 188;
    static constexpr uint16_t kPmtPid = 0x1000;
    static constexpr uint16_t kVideoPid = 0x100;
    static constexpr uint16_t kAudioPid = 0x101;

    struct Frame {
        int frameType = 0;            // the FLV video frame type; 1 is a key frame
        int32_t compositionTime = 0;  // milliseconds, video only
        const uint8_t* payload = nullptr;
        size_t length = 0;
    };

    explicit Muxer(ByteSink& sink) : sink_(sink) {}

    // Writes the PAT and PMT; false, writing nothing, when no stream is given or a given stream's codec
    // has no stream type.
    bool writeTables(const videoMetaData* video, const audioMetaData* audio);
    // Writes one frame's PES packets at time `t` (milliseconds), then flushes the sink.
    void writeVideoFrame(uint32_t t, const Frame& frame);
    void writeAudioFrame(uint32_t t, const Frame& frame);

    // The CRC of ISO/IEC 13818-1 Annex A that ends PSI sections.
    static uint32_t crc32Mpeg(const uint8_t* data, size_t length);

    uint32_t packetCount() const { return packetCount_; }
    double audioTimeOffset() const { return audioTimeOffset_; }

    // Copied into the discontinuity indicator of each frame's first packet.
    bool discontinuity = false;

  private:
    void writePes(uint16_t pid, uint8_t streamId, uint32_t& counter, uint64_t pts, uint64_t dts, bool withPcr,
                  bool randomAccess, const Frame& frame);
    void writePacket(const uint8_t* packet);

    ByteSink& sink_;
    uint32_t packetCount_ = 0;
    double audioTimeOffset_ = 0;
    uint32_t audioCounter_ = 0;
    uint32_t videoCounter_ = 0;
};

}  // namespace core::media::lib::ts
