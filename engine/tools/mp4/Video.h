#pragma once
// H.264 parser of the TS demultiplexer: splits an Annex B byte stream into NAL units, groups them into
// access units (samples with 4-byte length prefixes) and keeps the avcC record from the SPS and PPS.

#include <cstdint>
#include <string>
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
    int32_t zeroRun = 0;
    ByteArray config;
    MediaTag sample;
    std::vector<MediaTag> samples;
    MediaInfo info;

  private:
    bool parsePesHeader(ByteArray& packet);
    // Ends the NAL unit being collected; `atStartCode` when the start code that ends it is still at
    // the end of what was collected.
    void endNal(bool atStartCode);
    // Starts collecting the next NAL unit behind room for its length.
    void beginNal();
    // The open sample takes the collected bytes before `end` and is added to the track.
    void closeSample(uint64_t end);
    void openSample();
    void buildConfig(const std::string& sps, const std::string& pps);

    // The open sample's bytes followed by the NAL unit being collected (from nalStart_, after 4
    // bytes left for its length): each unit is copied once out of the TS packets, into its sample.
    std::string unit_;
    uint64_t nalStart_ = 0;
    // The last SPS and PPS, and whether each ended during the current call.
    std::string sps_;
    std::string pps_;
    bool spsEnded_ = false;
    bool ppsEnded_ = false;
};

}  // namespace tools::mp4tool
