#include "engine/front/media/lib/flv/AudioTagHeader.h"

namespace core::media::lib::flv {

bool AudioTagHeader::parse(ByteCursor& cursor) {
    if (cursor.remaining() < 1) {
        return false;
    }
    uint8_t byte = cursor.pos[0];
    int format = byte >> 4;
    if (format == kSoundFormatAac && cursor.remaining() < 2) {
        return false;
    }
    soundFormat = format;
    soundRate = (byte >> 2) & 3;
    soundSize = (byte >> 1) & 1;
    soundType = byte & 1;
    cursor.pos += 1;
    if (format == kSoundFormatAac) {
        aacPacketType = *cursor.pos++;
    }
    return true;
}

}  // namespace core::media::lib::flv
