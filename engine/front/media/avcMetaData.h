#pragma once
// An AVC video stream: the meta data message's figures plus the decoder configuration record of its
// sequence header.

#include <cstddef>

#include "engine/front/media/lib/h264/AVCDecoderConfigurationRecord.h"
#include "engine/front/media/videoMetaData.h"

namespace core::media {

class avcMetaData : public videoMetaData {
  public:
    lib::h264::AVCDecoderConfigurationRecord record;

    // Parses an AVCDecoderConfigurationRecord; false on a malformed record.
    bool parse(const void* data, size_t size);
    // The NAL length field size in bytes (1 to 4).
    int nalLengthSize() const { return record.lengthSizeMinusOne + 1; }
    void clear() override;
};

}  // namespace core::media
