#include "engine/front/media/lib/adts/Header.h"

#include "engine/front/common/Log.h"

namespace core::media::lib::adts {

namespace {

// ADTS can only name the object types 1 to 4 (profile = type - 1). AAC LC is what RTMP sources carry;
// it is also what an unset type or an extension type such as SBR is signalled as, the extension being
// implicit in the stream.
int profileOf(int objectType) {
    if (objectType >= 1 && objectType <= 4) {
        return objectType - 1;
    }
    return 1;
}

}  // namespace

Header buildHeader(const audioMetaData& meta, size_t payloadLength) {
    Header header;
    header.profile = profileOf(meta.objectType);
    if (meta.sampleRate >= 0 && meta.sampleRate <= 15) {
        header.samplingIndex = meta.sampleRate;
    } else {
        int index = audioMetaData::sampleRateIndex(meta.sampleRate);
        if (index < 0) {
            common::Log::error("core::media::lib::adts(%d)::Invalid sample rate: %d", __LINE__,
                               meta.sampleRate);
            index = 15;
        }
        header.samplingIndex = index;
    }
    header.channelConfig = meta.channels & 7;
    header.frameLength = payloadLength > Header::kMaxFrameLength ? Header::kMaxFrameLength + 1
                                                                 : static_cast<uint32_t>(payloadLength + 7);
    return header;
}

bool writeHeader(const Header& h, uint8_t* buffer, size_t bufferLength) {
    if (bufferLength < 7 || h.frameLength > Header::kMaxFrameLength) {
        return false;
    }
    const uint32_t length = h.frameLength;
    const uint32_t fullness = static_cast<uint32_t>(h.bufferFullness) & 0x7FF;
    buffer[0] = 0xFF;
    buffer[1] = static_cast<uint8_t>(0xF0 | (h.id & 1) << 3 | (h.layer & 3) << 1 | (h.protectionAbsent & 1));
    buffer[2] = static_cast<uint8_t>((h.profile & 3) << 6 | (h.samplingIndex & 15) << 2 |
                                     (h.privateBit & 1) << 1 | ((h.channelConfig >> 2) & 1));
    buffer[3] = static_cast<uint8_t>((h.channelConfig & 3) << 6 | (h.originalCopy & 1) << 5 |
                                     (h.home & 1) << 4 | (h.copyrightIdBit & 1) << 3 |
                                     (h.copyrightIdStart & 1) << 2 | ((length >> 11) & 3));
    buffer[4] = static_cast<uint8_t>((length >> 3) & 0xFF);
    buffer[5] = static_cast<uint8_t>((length & 7) << 5 | (fullness >> 6));
    buffer[6] = static_cast<uint8_t>((fullness & 0x3F) << 2 | (h.rawDataBlocks & 3));
    return true;
}

}  // namespace core::media::lib::adts
