#pragma once
// The one- or five-byte header in front of an FLV video tag body.

#include <cstdint>

#include "engine/front/media/lib/ByteCursor.h"

namespace core::media::lib::flv {

class VideoTagHeader {
  public:
    static constexpr int kCodecAvc = 7;
    static constexpr int kKeyFrame = 1;

    int frameType = 0;            // 4 bits; 1 key frame, 5 information frame
    int codecId = 0;              // 4 bits
    int avcPacketType = 0;        // 0 sequence header, 1 NAL units; AVC only
    int32_t compositionTime = 0;  // signed milliseconds; AVC only

    // False, leaving the cursor where it was, when the body is shorter than the header.
    bool parse(ByteCursor& cursor);
};

}  // namespace core::media::lib::flv
