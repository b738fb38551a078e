#pragma once
// Writes the tracks the TS demultiplexer produced from one segment as a complete, non-fragmented MP4
// file in memory: ftyp, moov (one H.264 and one AAC track), a free box padding the header area, mdat.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/tools/mp4/Audio.h"
#include "engine/tools/mp4/MediaTypes.h"
#include "engine/tools/mp4/Video.h"

namespace tools::mp4tool {

class ListHandler;

class Mp4Handler : public std::enable_shared_from_this<Mp4Handler> {
  public:
    explicit Mp4Handler(ListHandler* owner);
    virtual ~Mp4Handler() = default;

    // description: the request (width and height in pixels, duration in seconds; zero keeps the
    // segment's own). False, with output untouched, when either track has no sample.
    bool convert(const MediaInfo& description, const Audio& sourceAudio, const Video& sourceVideo,
                 std::string& output);
    void collect(const Audio& sourceAudio, const Video& sourceVideo);

    ListHandler* owner = nullptr;
    Audio audio;
    Video video;
    int64_t headerSize = 0;
    int64_t videoChunkOffset = 0;
    int64_t videoBytes = 0;
    int64_t audioChunkOffset = 0;
    int64_t audioBytes = 0;
    int64_t mdatPayload = 0;
    uint32_t creationTime = 0;
    uint32_t modificationTime = 0;

  private:
    std::string buildMoov(double videoDuration, double audioDuration, int32_t videoTimescale,
                          int32_t audioRate) const;
};

}  // namespace tools::mp4tool
