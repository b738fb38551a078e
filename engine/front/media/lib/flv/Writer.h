#pragma once
// Writes an FLV file from a real-time channel's RTMP messages: the header, one script tag that sets the
// time base, then audio and video tags with time stamps relative to it. Sequence headers that arrive
// before the script tag are kept and written right after it, so a player joining late can decode.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/front/media/lib/ByteSink.h"

namespace core::media::lib::flv {

class Writer {
  public:
    explicit Writer(ByteSink& sink) : sink_(sink) {}

    // True when the header was written now, false when it was out already.
    bool writeHeader(bool hasAudio, bool hasVideo);
    // Each returns whether a tag was written. A body longer than the 24-bit size field is refused.
    bool writeScriptTag(uint32_t t, const uint8_t* data, size_t length);
    bool writeVideoTag(uint32_t t, const uint8_t* data, size_t length);
    bool writeAudioTag(uint32_t t, const uint8_t* data, size_t length);

    uint32_t baseTime() const { return baseTime_; }

  private:
    bool writeTag(uint8_t type, uint32_t timestamp, const uint8_t* data, size_t length);

    ByteSink& sink_;
    uint32_t baseTime_ = 0;
    uint32_t previousTagSize_ = 0;
    bool headerWritten_ = false;
    bool scriptWritten_ = false;
    std::string videoSequenceHeader_;
    std::string audioSequenceHeader_;
};

}  // namespace core::media::lib::flv
