#include "engine/front/media/lib/h264/AVCDecoderConfigurationRecord.h"

#include "engine/front/common/Base64.h"
#include "engine/front/common/Log.h"

namespace core::media::lib::h264 {

namespace {

bool readByte(ByteCursor& cursor, uint8_t& value) {
    if (cursor.remaining() < 1) {
        return false;
    }
    value = *cursor.pos++;
    return true;
}

// A 16-bit length and that many bytes. The length is checked against the bytes really present before
// anything is copied, so a lying length never sizes a buffer.
bool readParameterSet(ByteCursor& cursor, std::vector<std::string>& list) {
    if (cursor.remaining() < 2) {
        return false;
    }
    size_t length = (static_cast<size_t>(cursor.pos[0]) << 8) | cursor.pos[1];
    if (cursor.remaining() - 2 < length) {
        return false;
    }
    cursor.pos += 2;
    list.emplace_back(reinterpret_cast<const char*>(cursor.pos), length);
    cursor.pos += length;
    return true;
}

bool hasHighProfileExtension(uint8_t profile) {
    return profile == 100 || profile == 110 || profile == 122 || profile == 144;
}

}  // namespace

bool AVCDecoderConfigurationRecord::parse(ByteCursor& cursor) {
    clear();
    if (cursor.remaining() < 6) {
        return false;
    }
    uint8_t version = *cursor.pos++;
    if (version != 1) {
        common::Log::warning(
            "core::media::lib::h264::AVCDecoderConfigurationRecord(%d)::Unexpected h264 version: %d",
            __LINE__, version);
        return false;
    }
    profile = *cursor.pos++;
    profileCompatibility = *cursor.pos++;
    level = *cursor.pos++;
    uint8_t byte = *cursor.pos++;
    if (byte < 0xFC) {
        return false;
    }
    lengthSizeMinusOne = byte & 3;
    byte = *cursor.pos++;
    if (byte < 0xE0) {
        return false;
    }
    int spsCount = byte & 0x1F;
    for (int i = 0; i < spsCount; ++i) {
        if (!readParameterSet(cursor, sps)) {
            return false;
        }
    }
    uint8_t ppsCount = 0;
    if (!readByte(cursor, ppsCount)) {
        return false;
    }
    for (int i = 0; i < ppsCount; ++i) {
        if (!readParameterSet(cursor, pps)) {
            return false;
        }
    }
    if (hasHighProfileExtension(profile) && cursor.remaining() >= 4) {
        // A short or malformed extension ends the extension only; the record stays good.
        byte = *cursor.pos++;
        if (byte >= 0xFC) {
            chromaFormat = byte & 3;
            byte = *cursor.pos++;
            if (byte >= 0xF8) {
                bitDepthLumaMinus8 = byte & 7;
                byte = *cursor.pos++;
                if (byte >= 0xF8) {
                    bitDepthChromaMinus8 = byte & 7;
                    uint8_t extCount = *cursor.pos++;
                    for (int i = 0; i < extCount && readParameterSet(cursor, spsExt); ++i) {
                    }
                }
            }
        }
    }
    valid = true;
    return true;
}

void AVCDecoderConfigurationRecord::toAnnexB(std::string& out) const {
    if (!valid) {
        return;
    }
    static const char kStartCode[4] = {0, 0, 0, 1};
    for (const auto* list : {&sps, &pps}) {
        for (const auto& set : *list) {
            out.append(kStartCode, 4);
            out += set;
        }
    }
}

void AVCDecoderConfigurationRecord::toSpropParameterSets(std::string& out) const {
    if (!valid) {
        return;
    }
    std::string allSps;
    std::string allPps;
    for (const auto& set : sps) {
        allSps += set;
    }
    for (const auto& set : pps) {
        allPps += set;
    }
    out += common::base64Encode(allSps);
    out += ',';
    out += common::base64Encode(allPps);
}

void AVCDecoderConfigurationRecord::clear() {
    *this = AVCDecoderConfigurationRecord();
}

}  // namespace core::media::lib::h264
