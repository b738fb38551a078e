#pragma once
// AAC parser of the TS demultiplexer: cuts an ADTS elementary stream into frames with millisecond time
// stamps and builds the AudioSpecificConfig an MP4 track needs.

#include <cstdint>
#include <vector>

#include "engine/tools/mp4/ByteArray.h"
#include "engine/tools/mp4/MediaTypes.h"

namespace tools::mp4tool {

// Reads a 5-byte PES time stamp field at the packet's cursor and returns its raw 33-bit value.
uint64_t readPesTime(ByteArray& packet);

class Audio {
  public:
    Audio();
    virtual ~Audio() = default;

    void reset();
    // Consumes one TS packet's payload from packet.position to packet.limit. False when a PES header
    // is rejected.
    bool parse(ByteArray& packet, bool unitStart, bool final);

    int32_t state = 0;
    bool ptsPending = false;
    int64_t timestamp = 0;
    int64_t pesPts = 0;
    int32_t frameDuration = 0;
    int32_t profile = 0;
    int32_t samplingIndex = 0;
    int32_t channels = 0;
    int32_t frameLength = 0;
    int32_t remaining = 0;
    bool needConfig = true;
    ByteArray header;
    ByteArray frame;
    ByteArray config;
    std::vector<MediaTag> samples;
    MediaInfo info;

  private:
    bool parsePesHeader(ByteArray& packet);
    void buildConfig();
};

// The MPEG-4 sampling frequency of an ADTS index; 44100 for an index past the table.
int32_t adtsSamplingRate(int32_t index);

}  // namespace tools::mp4tool
