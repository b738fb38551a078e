#include "engine/front/media/lib/flv/VideoTagHeader.h"

namespace core::media::lib::flv {

bool VideoTagHeader::parse(ByteCursor& cursor) {
    if (cursor.remaining() < 1) {
        return false;
    }
    uint8_t byte = cursor.pos[0];
    int codec = byte & 0x0F;
    if (codec == kCodecAvc && cursor.remaining() < 5) {
        return false;
    }
    frameType = byte >> 4;
    codecId = codec;
    cursor.pos += 1;
    if (codec == kCodecAvc) {
        avcPacketType = cursor.pos[0];
        uint32_t raw = (static_cast<uint32_t>(cursor.pos[1]) << 16) | (cursor.pos[2] << 8) | cursor.pos[3];
        // Sign-extend the 24-bit field.
        compositionTime = static_cast<int32_t>(raw << 8) >> 8;
        cursor.pos += 4;
    }
    return true;
}

}  // namespace core::media::lib::flv
