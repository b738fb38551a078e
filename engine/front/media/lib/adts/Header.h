#pragma once
// The 7-byte ADTS header (ISO/IEC 14496-3, no CRC) that the TS output puts in front of every AAC frame.

#include <cstddef>
#include <cstdint>

#include "engine/front/media/audioMetaData.h"

namespace core::media::lib::adts {

struct Header {
    // The frame length field is 13 bits wide.
    static constexpr uint32_t kMaxFrameLength = 0x1FFF;

    int id = 0;  // 0 MPEG-4
    int layer = 0;
    int protectionAbsent = 1;
    int profile = 1;  // audio object type minus one
    int samplingIndex = 15;
    int privateBit = 0;
    int channelConfig = 0;
    int originalCopy = 0;
    int home = 0;
    int copyrightIdBit = 0;
    int copyrightIdStart = 0;
    uint32_t frameLength = 0;  // payload + 7, not truncated to its field
    int bufferFullness = 0x7FF;
    int rawDataBlocks = 0;
};

// The header of one frame carrying `payloadLength` bytes of raw AAC.
Header buildHeader(const audioMetaData& meta, size_t payloadLength);

// Writes 7 bytes. False, writing nothing, when the buffer is shorter or the frame length does not fit
// its 13-bit field (the frame cannot be framed as ADTS and must be dropped).
bool writeHeader(const Header& header, uint8_t* buffer, size_t bufferLength);

}  // namespace core::media::lib::adts
