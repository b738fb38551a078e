#pragma once
// H.264 parser of the TS demultiplexer: splits an Annex B byte stream into NAL units, groups them into
// access units (samples with 4-byte length prefixes) and keeps the avcC record from the SPS and PPS.

#include <cstdint>
#include <vector>

#include "engine/tools/mp4/ByteArray.h"
#include "engine/tools/mp4/MediaTypes.h"

namespace tools::mp4tool {

class Video {
  public:
    Video();
    virtual ~Video() = default;

    void reset();
    // Consumes one TS packet's payload from packet.position to packet.limit; with final set, hands out
    // the NAL unit and sample still being collected. False when a PES header is rejected.
    bool parse(ByteArray& packet, bool unitStart, bool final);

    int64_t timestamp = 0;
    int64_t compositionOffset = 0;
    ByteArray nal;
    ByteArray accessUnit;
    int32_t zeroRun = 0;
    ByteArray config;
    MediaTag sample;
    std::vector<MediaTag> samples;
    MediaInfo info;

  private:
    bool parsePesHeader(ByteArray& packet);
    void takeNal(std::vector<H264Nalu>& units);
    void closeSample();
    void openSample();
    void buildConfig(const H264Nalu& sps, const H264Nalu& pps);
};

}  // namespace tools::mp4tool
