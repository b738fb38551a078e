#pragma once
// The one- or two-byte header in front of an FLV audio tag body.

#include <cstdint>

#include "engine/front/media/lib/ByteCursor.h"

namespace core::media::lib::flv {

class AudioTagHeader {
  public:
    static constexpr int kSoundFormatAac = 10;

    int soundFormat = 0;    // 4 bits
    int soundRate = 0;      // 2 bits
    int soundSize = 0;      // 1 bit
    int soundType = 0;      // 1 bit
    int aacPacketType = 0;  // 0 sequence header, 1 raw; AAC only

    // False, leaving the cursor where it was, when the body is shorter than the header.
    bool parse(ByteCursor& cursor);
};

}  // namespace core::media::lib::flv
