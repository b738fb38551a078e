#pragma once
// MPEG-TS demultiplexer: finds the AAC and H.264 streams of one whole segment in memory through its PAT
// and PMT and hands their PES payloads to the audio and video parsers.

#include <cstdint>

#include "engine/tools/mp4/Audio.h"
#include "engine/tools/mp4/ByteArray.h"
#include "engine/tools/mp4/Video.h"

namespace tools::mp4tool {

class ListHandler;

class FileHandler {
  public:
    explicit FileHandler(ListHandler* owner);
    virtual ~FileHandler() = default;

    // Demultiplexes the first data.size bytes of data.buffer. False only when a parser rejected a PES
    // header; true also when nothing was found or the owner asked to stop.
    bool process(ByteArray& data);

    bool synced = false;
    int32_t pmtPid = 0;
    int32_t audioPid = 0;
    int32_t videoPid = 0;
    ListHandler* owner = nullptr;
    Audio audio;
    Video video;

  private:
    bool stopRequested() const;
    bool parsePacket(ByteArray& packet);
    bool dispatch(ByteArray& packet, int32_t pid, bool unitStart);
    void parsePat(ByteArray& packet);
    void parsePmt(ByteArray& packet);
    void flush();
};

}  // namespace tools::mp4tool
